// The analytics client the game runs with. LogEvent commits each event to a queue on disk
// (<data dir>/analytics.sqlite3) before it returns; one worker thread delivers the queue in
// batches, either as JSON over HTTP to a configured endpoint (retrying with exponential backoff
// while it fails) or, without an endpoint, by appending JSON lines to <data dir>/analytics.jsonl.
// Every event carries a unique "id" (32 hex digits). Uploads are at least once: after a kill
// between an upload and its answer the batch is sent again with the same ids, so the receiver
// drops copies by id. A batch delivered is removed from the queue before anything else is sent,
// so a queue that cannot be written never makes it send the same batch again. The local file
// never holds a copy (ids already written are skipped).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <unordered_set>

#include "engine/sdk/Http.h"
#include "engine/sdk/SqliteQueue.h"
#include "engine/sdk/analytics/Analytics.h"

namespace wm {

struct DurableAnalyticsConfig {
    std::filesystem::path dataDir;  // holds analytics.sqlite3 and analytics.jsonl
    // "http://host:port/path": batches are POSTed there as {"events":[...]}; empty: local file.
    std::string endpoint;
    int batchSize = 50;                              // events per upload, at least 1
    std::chrono::milliseconds initialBackoff{1000};  // wait after the first failed delivery
    std::chrono::milliseconds maxBackoff{300000};    // the wait doubles up to this
    std::chrono::milliseconds timeout{5000};  // connect timeout, and longest silence, of one upload
    std::chrono::milliseconds deadline{10000};      // one upload from start to its answer
    std::chrono::milliseconds shutdownGrace{2000};  // Shutdown lets an upload finish this long
};

class DurableAnalytics final : public IAnalytics {
  public:
    // Opens the queue and starts the worker, which first delivers what earlier runs left.
    explicit DurableAnalytics(DurableAnalyticsConfig config);
    // Shutdown(): undelivered events stay queued on disk for the next run.
    ~DurableAnalytics() override;
    DurableAnalytics(const DurableAnalytics&) = delete;
    DurableAnalytics& operator=(const DurableAnalytics&) = delete;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    AnalyticsApp* DefaultApp() override { return &app_; }
    void LogEvent(std::string_view name, std::vector<AnalyticsParam> params) override;
    std::vector<AnalyticsEvent> EventsLogged() override;
    AnalyticsStats Stats() override;
    // EventsLogged() holds this run's latest 1000 events. The ids of those, in the same order.
    std::vector<std::string> EventIdsLogged();

    // Blocks until the queue is empty or `timeout` passes; true when empty. For tests and tools,
    // never for the frame loop.
    bool WaitUntilDelivered(std::chrono::milliseconds timeout);
    // Stops an upload in flight, runs dependency checks still waiting, joins the worker.
    // Idempotent; LogEvent after it still queues on disk.
    void Shutdown();

  private:
    enum class Delivery { Empty, Sent, Failed };
    void Run();
    Delivery DeliverBatch();
    bool Upload(const std::string& body, std::string* why);
    bool AppendToFile(const std::string& lines, std::string* why);
    void PrepareLocalFile();

    DurableAnalyticsConfig config_;
    AnalyticsApp app_{"default"};
    SqliteQueue queue_;
    std::unique_ptr<HttpClient> http_;  // null without a (valid) endpoint
    // Ids in analytics.jsonl of records still queued (written, not yet removed): never written
    // again. Worker only, after the start.
    std::unordered_set<std::string> inFile_;
    std::vector<std::string> unremoved_;  // ids of the batch the queue could not remove yet
    bool endpointInvalid_ = false;

    std::mutex mu_;
    std::condition_variable cv_;       // wakes the worker
    std::condition_variable drained_;  // signalled when the queue is found empty or on exit
    bool stop_ = false;
    bool exited_ = false;       // the worker has left its loop
    bool work_ = true;          // the queue may hold something
    std::uint64_t pushes_ = 0;  // bumped by every LogEvent, so the worker never misses one
    bool failing_ = false;      // in a streak of failed deliveries (logged once)
    bool uploading_ = false;    // a delivery is in flight
    std::chrono::milliseconds backoff_;
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::vector<std::function<void(DependencyStatus)>> checks_;
    std::deque<AnalyticsEvent> logged_;  // the latest of this run's events
    std::deque<std::string> loggedIds_;
    AnalyticsStats stats_;
    std::thread worker_;
};

}  // namespace wm
