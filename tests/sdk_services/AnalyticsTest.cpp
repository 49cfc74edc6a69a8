/*
 * Checks that logged analytics events outlive the object and even the process that logged them,
 * and end up either in a local JSON-lines file or at an HTTP endpoint. The tests build a client
 * over a per-test temporary directory, log events, wait for delivery, then compare the file, the
 * bodies the server received or the client's own counters. Where a test has two runs, both use the
 * same directory, because the queue stored there is what links them. The last test drives the fake
 * instead.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/sdk/analytics/DurableAnalytics.h"
#include "tests/platform/TempDir.h"
#include "tests/sdk_services/TestServer.h"

namespace wm {
namespace {
using namespace std::chrono_literals;
using nlohmann::json;

// A file that cannot be opened gives an empty vector, because getline fails at once. json::parse
// throws on a malformed or blank line, so a half-written record fails the test instead of being
// skipped.
std::vector<json> ReadJsonLines(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream f(p);
    for (std::string line; std::getline(f, line);) out.push_back(json::parse(line));
    return out;
}

DurableAnalyticsConfig Config(const std::filesystem::path& dir, std::string endpoint = "") {
    DurableAnalyticsConfig c;
    c.dataDir = dir;
    c.endpoint = std::move(endpoint);
    // Back-off in milliseconds lets many retries fit into the 10 s that the tests wait for
    // delivery.
    c.initialBackoff = 5ms;
    c.maxBackoff = 40ms;
    c.timeout = 2000ms;
    return c;
}

// Records every upload; answers with `status` for the first `failures` requests, then 200.
struct Collector {
    std::mutex mu;
    int requests = 0;
    int failures = 0;
    int failStatus = 500;
    std::vector<json> batches;
    void Install(test::TestServer& s) {
        s.server.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mu);
            ++requests;
            // Refused bodies are not recorded. With failures = 2, requests 1 and 2 get failStatus
            // and the body of request 3 is the first in batches.
            if (failures > 0) {
                --failures;
                res.status = failStatus;
                return;
            }
            batches.push_back(json::parse(req.body));
            res.status = 204;
        });
    }
    // Lists names in order of arrival, batch by batch. It takes mu itself, so a caller must not
    // hold it already.
    std::vector<std::string> Names() {
        std::lock_guard lock(mu);
        std::vector<std::string> out;
        for (auto& b : batches)
            for (auto& e : b["events"]) out.push_back(e["name"]);
        return out;
    }
};

class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override { Debug::SetEcho(false); }
    test::TempDir dir_;
};

TEST_F(AnalyticsTest, WithoutEndpointEventsGoToTheJsonLinesFile) {
    DurableAnalytics a(Config(dir_.path()));
    a.LogEvent("Level_Win", {{"Level", std::int64_t{7}}});
    a.LogEvent("Level_Faild", {{"Level", std::int64_t{8}}});
    // The value 0.5 is exact in binary, so it can be compared with ==. The string needs its quotes
    // escaped and its multi-byte characters kept to survive the round trip.
    a.LogEvent("Mixed", {{"ratio", 0.5}, {"who", std::string("ünï \"q\"")}});
    ASSERT_TRUE(a.WaitUntilDelivered(10s));

    auto lines = ReadJsonLines(dir_.path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["name"], "Level_Win");
    EXPECT_EQ(lines[0]["params"], json({{"Level", 7}}));
    // The json comparison above treats 7 and 7.0 as equal, so only this check shows that the
    // integer type was kept.
    EXPECT_TRUE(lines[0]["params"]["Level"].is_number_integer());
    EXPECT_EQ(lines[1]["params"]["Level"], 8);
    EXPECT_EQ(lines[2]["params"]["ratio"], 0.5);
    EXPECT_EQ(lines[2]["params"]["who"], "ünï \"q\"");
    EXPECT_TRUE(lines[0].contains("time"));

    AnalyticsStats s = a.Stats();
    EXPECT_EQ(s.logged, 3);
    EXPECT_EQ(s.delivered, 3);
    EXPECT_EQ(s.queued, 0);
    ASSERT_EQ(a.EventsLogged().size(), 3u);
    EXPECT_EQ(a.EventsLogged()[0], (AnalyticsEvent{"Level_Win", {{"Level", std::int64_t{7}}}}));
}

TEST_F(AnalyticsTest, DependencyCheckContinuesOnAWorkerThread) {
    struct Case {
        std::string endpoint;
        DependencyStatus want;
    };
    for (const Case& c : {Case{"", DependencyStatus::Available},
                          Case{"ftp://nowhere", DependencyStatus::UnavailableInvalid}}) {
        DurableAnalytics a(Config(dir_.path(), c.endpoint));
        std::mutex mu;
        std::condition_variable cv;
        std::optional<DependencyStatus> got;
        std::thread::id where;
        a.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            std::lock_guard lock(mu);
            got = s;
            where = std::this_thread::get_id();
            cv.notify_all();
        });
        std::unique_lock lock(mu);
        // The predicate also covers a callback that ran before the wait began, when its
        // notification had nobody to wake.
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.want) << c.endpoint;
        EXPECT_NE(where, std::this_thread::get_id());
    }
    EXPECT_TRUE(Debug::Contains("ftp://nowhere"));  // the bad endpoint is named in the log
}

TEST_F(AnalyticsTest, EventsSurviveAKillAndAreUploadedOnceTheEndpointAnswers) {
    const std::string deadEndpoint =
        "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/collect";
    int fds[2];
    // The pipe tells the parent that both LogEvent calls have returned. A kill before that point
    // could hit events that were never queued.
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        DurableAnalytics a(Config(dir_.path(), deadEndpoint));
        a.LogEvent("Level_Win", {{"Level", std::int64_t{1}}});
        a.LogEvent("Level_Faild", {{"Level", std::int64_t{2}}});
        char done = 1;
        if (write(fds[1], &done, 1) != 1) _exit(3);
        // Keeps the child alive without running the client's destructor, so nothing gets a chance
        // to be saved on the way out.
        for (;;) pause();
    }
    // With this copy of the write end closed, a child that dies early makes the read below return
    // 0 and fail, rather than block forever.
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    kill(child, SIGKILL);
    // Once the child is reaped it holds no file locks, so the next client can open the same queue.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    test::TestServer server;
    Collector collector;
    collector.failures = 2;  // the endpoint is down for two more attempts
    collector.Install(server);
    server.Start();
    DurableAnalytics a(Config(dir_.path(), server.Url("/collect")));
    ASSERT_TRUE(a.WaitUntilDelivered(10s));
    EXPECT_EQ(collector.Names(), (std::vector<std::string>{"Level_Win", "Level_Faild"}));
    // Two refused attempts and at least one accepted make 3.
    EXPECT_GE(collector.requests, 3);
    EXPECT_EQ(a.Stats().delivered, 2);
    EXPECT_EQ(a.Stats().queued, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "analytics.jsonl"));
}

TEST_F(AnalyticsTest, QueuedEventsAreUploadedInBatches) {
    {
        // The inner scope destroys this client before the second one opens the same queue.
        auto c = Config(dir_.path(), "http://127.0.0.1:" + std::to_string(test::ClosedPort()));
        DurableAnalytics offline(c);
        for (int i = 0; i < 120; ++i) offline.LogEvent("E", {{"i", std::int64_t{i}}});
        EXPECT_EQ(offline.Stats().delivered, 0);
    }
    test::TestServer server;
    Collector collector;
    collector.Install(server);
    server.Start();
    DurableAnalytics a(Config(dir_.path(), server.Url("/collect")));
    ASSERT_TRUE(a.WaitUntilDelivered(10s));
    std::lock_guard lock(collector.mu);
    // 120 events in batches of 50 make 50 + 50 + 20. The last entry is event 50 + 50 + 19 = 119,
    // which also shows that order is kept.
    ASSERT_EQ(collector.batches.size(), 3u);
    EXPECT_EQ(collector.batches[0]["events"].size(), 50u);
    EXPECT_EQ(collector.batches[2]["events"].size(), 20u);
    EXPECT_EQ(collector.batches[2]["events"][19]["params"]["i"], 119);
}

TEST_F(AnalyticsTest, ShutdownInterruptsAnUploadThatHangs) {
    test::TestServer server;
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> hits{0};
    server.server.Post("/collect", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        std::unique_lock lock(mu);
        cv.wait_for(lock, 30s, [&] { return release; });
        res.status = 200;
    });
    server.Start();
    auto c = Config(dir_.path(), server.Url("/collect"));
    // The handler holds its answer for up to 30 s and the client would wait 60 s, so a Shutdown
    // that returns within 20 s must have cut the upload short.
    c.timeout = 60s;
    {
        DurableAnalytics a(c);
        a.LogEvent("Level_Win", {{"Level", std::int64_t{3}}});
        // Without this wait, Shutdown could run before any upload had begun and the test would
        // show nothing.
        ASSERT_TRUE(test::WaitFor([&] { return hits > 0; }))
            << "the upload never reached the server";
        auto start = std::chrono::steady_clock::now();
        a.Shutdown();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_EQ(a.Stats().queued, 1);  // not acknowledged, so still queued for the next run
    }
    {
        // Lets the handler go now; otherwise it would sit out its 30 s while the server is being
        // stopped.
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
}

TEST_F(AnalyticsTest, DamagedQueueFileIsMovedAsideAndLoggingGoesOn) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the client opens it.
    std::ofstream(dir_.path() / "analytics.sqlite3") << std::string(3000, 'Z');
    Debug::Clear();
    DurableAnalytics a(Config(dir_.path()));
    EXPECT_TRUE(Debug::Contains("analytics.sqlite3.corrupt-"));
    a.LogEvent("Level_Win", {{"Level", std::int64_t{1}}});
    ASSERT_TRUE(a.WaitUntilDelivered(10s));
    EXPECT_EQ(ReadJsonLines(dir_.path() / "analytics.jsonl").size(), 1u);
}

TEST(FakeAnalytics, RecordsEventsAndCompletesChecksOffTheCallersThread) {
    FakeAnalytics fake;
    fake.SetCompleteChecksAtOnce(false);
    fake.SetDependencyStatus(DependencyStatus::UnavailableMissing);
    std::thread::id where;
    // Starts at a value other than the expected one, so a callback that never ran is noticed.
    DependencyStatus got = DependencyStatus::Available;
    fake.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
        got = s;
        where = std::this_thread::get_id();
    });
    // The held callback has to be finished when this returns, since got and where are read next
    // without a lock.
    EXPECT_EQ(fake.CompletePendingChecks(), 1);
    EXPECT_EQ(got, DependencyStatus::UnavailableMissing);
    EXPECT_NE(where, std::this_thread::get_id());
    fake.LogEvent("Level_Faild", {{"Level", std::int64_t{4}}});
    EXPECT_EQ(fake.EventsLogged().at(0).name, "Level_Faild");
}

}  // namespace
}  // namespace wm
