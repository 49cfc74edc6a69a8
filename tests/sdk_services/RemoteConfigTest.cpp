/*
 * Checks the remote config client against a local HTTP server and local files: how answers become
 * outcomes, when values become readable, when a request is skipped and what a shutdown does to
 * open fetches. Completions are delivered on the main thread, here the test's own, so a test has
 * to drain it before looking at results. A fetch only stages values, and ActivateAsync makes them
 * visible to GetString. The fixture also has a gate that holds server handlers, which should be
 * opened before the server is destroyed. The last test covers the fake.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/remote_config/HttpRemoteConfig.h"
#include "tests/platform/TempDir.h"
#include "tests/sdk_services/TestServer.h"
#include "tests/support/Wait.h"

namespace wm {
namespace {
using namespace std::chrono_literals;

using test::DrainUntil;

// Fetches once and waits for the completion on the main thread.
TaskOutcome FetchAndWait(IRemoteConfig& rc, std::chrono::seconds cache = 0s) {
    // With the default cache time of 0 s an earlier success is not reused, so the source is asked
    // again unless the client is throttled.
    std::optional<TaskOutcome> got;
    rc.FetchAsync(cache, [&](TaskOutcome o) {
        EXPECT_TRUE(MainThread::IsMainThread());
        got = o;
    });
    EXPECT_TRUE(DrainUntil([&] { return got.has_value(); }));
    // If no completion came, the result is Cancelled. No caller here expects that, so the caller's
    // own check fails as well.
    return got.value_or(TaskOutcome::Cancelled);
}

// Ignores the flag passed to the completion, which tells whether there was anything new to
// activate. Callers that care about it call ActivateAsync themselves.
void Activate(IRemoteConfig& rc) {
    bool done = false;
    rc.ActivateAsync([&](bool) { done = true; });
    EXPECT_TRUE(DrainUntil([&] { return done; }));
}

class RemoteConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Debug::SetEcho(false);
        Debug::Clear();
        // Runs completions left over from earlier tests now, so they cannot run in the middle of
        // this one.
        MainThread::Drain();
    }
    void TearDown() override { Release(); }
    // Lets every held handler answer.
    void Release() {
        {
            std::lock_guard lock(mu_);
            release_ = true;
        }
        cv_.notify_all();
    }
    // Declared after a server, releases its held handlers before the server stops.
    struct ReleaseOnExit {
        // Locals are destroyed in reverse order, so this opens the gate before the server's
        // destructor runs. TearDown would be too late for that, as it runs after the test body's
        // locals are gone.
        RemoteConfigTest* t;
        ~ReleaseOnExit() { t->Release(); }
    };
    HttpRemoteConfigSettings Settings(std::string address) {
        HttpRemoteConfigSettings s;
        s.address = std::move(address);
        s.dataDir = dir_.path();
        // Far shorter than the 20 s a handler can be held, so to the client a held handler is a
        // silent server.
        s.timeout = 300ms;
        return s;
    }
    // Blocks a handler until the test releases it (or tears down).
    void Hold() {
        std::unique_lock lock(mu_);
        // The limit ends the wait even if nobody opens the gate. Once the gate is open, later
        // calls return at once.
        cv_.wait_for(lock, 20s, [&] { return release_; });
    }
    test::TempDir dir_;
    std::mutex mu_;
    std::condition_variable cv_;
    // Guarded by mu_. It is only ever set to true, so calling Release twice does no harm, and each
    // test starts with a closed gate because it gets a fixture of its own.
    bool release_ = false;
};

// One row: what the server sends, then what the client must report. The reason is compared only
// for failed fetches, so its value in the successful row has no effect.
struct Answer {
    const char* name;
    int status;
    std::string body;
    std::string retryAfter;
    TaskOutcome outcome;
    LastFetchStatus fetchStatus;
    FetchFailureReason reason;
};

TEST_F(RemoteConfigTest, AnswersOfTheServerMapToOutcomesAndInfo) {
    const Answer answers[] = {
        {"ok", 200, R"({"Show_Intertisil_Ads": "3"})", "", TaskOutcome::Completed,
         LastFetchStatus::Success, FetchFailureReason::Error},
        {"server error", 500, "oops", "", TaskOutcome::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Error},
        {"malformed json", 200, R"({"Show_Intertisil_Ads": )", "", TaskOutcome::Faulted,
         LastFetchStatus::Failure, FetchFailureReason::Invalid},
        {"not an object", 200, R"(["3"])", "", TaskOutcome::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Invalid},
        {"throttled", 429, "", "120", TaskOutcome::Faulted, LastFetchStatus::Failure,
         FetchFailureReason::Throttled},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        test::TestServer server;
        server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
            res.status = a.status;
            if (!a.retryAfter.empty()) res.set_header("Retry-After", a.retryAfter);
            res.set_content(a.body, "application/json");
        });
        server.Start();
        HttpRemoteConfig rc(Settings(server.Url("/config")));
        auto before = std::chrono::system_clock::now();
        EXPECT_EQ(FetchAndWait(rc), a.outcome);
        ConfigInfo info = rc.Info();
        EXPECT_EQ(info.status, a.fetchStatus);
        if (a.fetchStatus == LastFetchStatus::Failure) {
            EXPECT_EQ(info.failureReason, a.reason);
        }
        if (a.reason == FetchFailureReason::Throttled) {
            // The 120 s count from the moment the client handled the answer, which lies between
            // before and now. One second of slack on either side gives the bounds 119 and 121.
            EXPECT_GE(info.throttledEndTime, before + 119s);
            EXPECT_LE(info.throttledEndTime, std::chrono::system_clock::now() + 121s);
        }
        if (a.fetchStatus == LastFetchStatus::Success) {
            EXPECT_GE(info.fetchTime, before);
        }
    }
}

TEST_F(RemoteConfigTest, FetchedValuesWaitForActivation) {
    test::TestServer server;
    server.server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
        // Strings must come through untouched, blanks included, while the number and the boolean
        // turn into text. The null and the nested object are left out, so they read like a key
        // that was never defined.
        res.set_content(R"({"Show_Intertisil_Ads": " 3 ", "n": 5, "b": true, "skip": null,
                            "nested": {"a": "b"}})",
                        "application/json");
    });
    server.Start();
    HttpRemoteConfig rc(Settings(server.Url("/config")));
    ASSERT_EQ(FetchAndWait(rc), TaskOutcome::Completed);
    EXPECT_EQ(rc.GetString("Show_Intertisil_Ads"), "");  // fetched, not yet active

    bool activated = false;
    rc.ActivateAsync([&](bool a) { activated = a; });
    // Active at once; only the completion waits for the main thread.
    EXPECT_EQ(rc.GetString("Show_Intertisil_Ads"), " 3 ");
    EXPECT_EQ(rc.GetString("n"), "5");
    EXPECT_EQ(rc.GetString("b"), "true");
    EXPECT_EQ(rc.GetString("skip"), "");
    EXPECT_EQ(rc.GetString("nested"), "");
    EXPECT_EQ(rc.GetString("undefined"), "");
    // The value starts as false, so this wait ends only when the completion reports that something
    // was activated.
    ASSERT_TRUE(DrainUntil([&] { return activated; }));
    EXPECT_TRUE(Debug::Contains("'skip'"));

    bool again = true;
    rc.ActivateAsync([&](bool a) { again = a; });
    // One drain is enough, because the activation itself is done inside the call and only its
    // completion is queued. As again starts as true, a completion that never ran would also fail
    // the check.
    MainThread::Drain();
    EXPECT_FALSE(again);  // nothing newer to activate
}

TEST_F(RemoteConfigTest, ThrottledClientDoesNotAskAgainUntilTheEndTime) {
    test::TestServer server;
    std::atomic<int> hits{0};
    server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 429;
        // Retry-After may be a number of seconds or an HTTP date; this is the date form, and the
        // table of answers above uses seconds.
        res.set_header("Retry-After", "Wed, 21 Oct 2099 07:28:00 GMT");
    });
    server.Start();
    HttpRemoteConfig rc(Settings(server.Url("/config")));
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    SystemTime end = rc.Info().throttledEndTime;
    // With the end capped at 24 h from the answer, a bound of 23 h leaves an hour of slack.
    EXPECT_GT(end, std::chrono::system_clock::now() + 23h);  // capped at a day
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    EXPECT_EQ(rc.Info().failureReason, FetchFailureReason::Throttled);
    // The second fetch fails without a request, as the hit count shows, and must not push the end
    // time further away.
    EXPECT_EQ(rc.Info().throttledEndTime, end);
    EXPECT_EQ(hits, 1);
}

TEST_F(RemoteConfigTest, SilentServerTimesOutAsAnError) {
    test::TestServer server;
    server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        // Sends nothing until the client has given up after its 300 ms.
        Hold();
        res.set_content("{}", "application/json");
    });
    server.Start();
    ReleaseOnExit release{this};
    HttpRemoteConfig rc(Settings(server.Url("/config")));
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    EXPECT_EQ(rc.Info().status, LastFetchStatus::Failure);
    // A timeout has no reason of its own here; it is reported like any other failed request.
    EXPECT_EQ(rc.Info().failureReason, FetchFailureReason::Error);
    EXPECT_TRUE(Debug::Contains("cannot fetch"));
}

TEST_F(RemoteConfigTest, OverlappingFetchesBothCompleteAndTheLaterWins) {
    test::TestServer server;
    std::atomic<int> hits{0};
    server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        // The first request is answered at once and the second is held, which gives the test a
        // moment with one fetch done and one still open.
        if (++hits == 2) Hold();
        // Reads the counter again to choose the body, so it relies on the client sending its
        // fetches one after the other: the first sees 1 and gets "3", the second sees 2 and gets
        // "5".
        res.set_content(hits == 1 ? R"({"k": "3"})" : R"({"k": "5"})", "application/json");
    });
    server.Start();
    ReleaseOnExit release{this};
    HttpRemoteConfig rc(Settings(server.Url("/config")));
    std::vector<TaskOutcome> done;
    std::vector<LastFetchStatus> statusAtCompletion;
    for (int i = 0; i < 2; ++i)
        rc.FetchAsync(0s, [&](TaskOutcome o) {
            done.push_back(o);
            // The status is noted inside the completion, since it moves on as soon as the other
            // fetch finishes.
            statusAtCompletion.push_back(rc.Info().status);
        });
    ASSERT_TRUE(DrainUntil([&] { return done.size() == 1; }));
    EXPECT_EQ(statusAtCompletion[0], LastFetchStatus::Pending);  // the second is in flight
    // This has to follow within the client's 300 ms timeout, or the second fetch would end as
    // Faulted.
    Release();
    ASSERT_TRUE(DrainUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<TaskOutcome>{TaskOutcome::Completed, TaskOutcome::Completed}));
    EXPECT_EQ(statusAtCompletion[1], LastFetchStatus::Success);
    Activate(rc);
    EXPECT_EQ(rc.GetString("k"), "5");
}

TEST_F(RemoteConfigTest, RecentSuccessIsReusedWithinTheCacheTime) {
    test::TestServer server;
    std::atomic<int> hits{0};
    server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content(R"({"k": "1"})", "application/json");
    });
    server.Start();
    HttpRemoteConfig rc(Settings(server.Url("/config")));
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Completed);
    const SystemTime fetched = rc.Info().fetchTime;
    // The last success is well under an hour old, so this completes without a request and the hit
    // count stays at 1.
    EXPECT_EQ(FetchAndWait(rc, 3600s), TaskOutcome::Completed);
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(rc.Info().fetchTime, fetched);  // a reuse is not a new fetch
    // A cache time of zero accepts no earlier success, however recent, so the server is asked a
    // second time.
    EXPECT_EQ(FetchAndWait(rc, 0s), TaskOutcome::Completed);
    EXPECT_EQ(hits, 2);
}

TEST_F(RemoteConfigTest, ShutdownCancelsFetchesInFlightAndQueued) {
    test::TestServer server;
    std::atomic<int> hits{0};
    server.server.Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        Hold();
        res.set_content("{}", "application/json");
    });
    server.Start();
    ReleaseOnExit release{this};
    auto s = Settings(server.Url("/config"));
    // Neither this timeout nor the 20 s hold should end the fetch; the shutdown has to do it.
    s.timeout = 60s;
    // Declared outside the block because the completions write to it after the client is gone.
    std::vector<TaskOutcome> done;
    {
        HttpRemoteConfig rc(s);
        for (int i = 0; i < 2; ++i) rc.FetchAsync(0s, [&](TaskOutcome o) { done.push_back(o); });
        // Makes sure that one fetch is really in flight, with the other behind it, before the
        // shutdown.
        ASSERT_TRUE(test::WaitFor([&] { return hits > 0; }))
            << "the fetch never reached the server";
        rc.Shutdown();
        // A fetch started after the shutdown still gets its completion, so a caller waiting for
        // one is not left hanging.
        rc.FetchAsync(0s, [&](TaskOutcome o) { done.push_back(o); });
    }
    // The queued completions must still run although the client has been destroyed. Exactly three
    // entries means that each fetch completed once.
    MainThread::Drain();
    EXPECT_EQ(done, std::vector<TaskOutcome>(3, TaskOutcome::Cancelled));
}

TEST_F(RemoteConfigTest, DefaultSourceIsAFileInTheDataDirectory) {
    HttpRemoteConfig rc(Settings(""));
    const auto file = dir_.path() / "remote_config.json";
    EXPECT_EQ(rc.Address(), "file:" + file.string());

    // Fetches the missing file twice on purpose, so that the count of log lines below can show a
    // repeat.
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    EXPECT_EQ(rc.Info().failureReason, FetchFailureReason::Error);
    int missingLines = 0;
    for (auto& l : Debug::PeekLines())
        if (l.text.find("remote_config.json is missing") != std::string::npos) ++missingLines;
    EXPECT_EQ(missingLines, 1);  // logged once, not at every scene load

    // The temporary stream is closed at the end of the statement, so the fetch sees the whole
    // file.
    std::ofstream(file) << R"({"Show_Intertisil_Ads": "4"})";
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Completed);
    Activate(rc);
    EXPECT_EQ(rc.GetString("Show_Intertisil_Ads"), "4");

    // Replaces the good file with text that does not parse. The failure must not disturb the
    // values activated before.
    std::ofstream(file, std::ios::trunc) << "not json";
    EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted);
    EXPECT_EQ(rc.Info().failureReason, FetchFailureReason::Invalid);
    EXPECT_EQ(rc.GetString("Show_Intertisil_Ads"), "4");  // the active set stays
}

TEST_F(RemoteConfigTest, ExplicitFileAndUnusableAddresses) {
    const auto file = dir_.path() / "other.json";
    std::ofstream(file) << R"({"k": "v"})";
    for (const std::string& addr : {"file:" + file.string(), "file://" + file.string()}) {
        HttpRemoteConfig rc(Settings(addr));
        EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Completed) << addr;
    }
    // In turn: an unsupported scheme, no host, a port above 65535 and no file path. Constructing
    // the client must still work, and the failure arrives through the fetch's completion.
    for (std::string addr : {"gopher://x", "http://", "http://host:99999/x", "file:"}) {
        HttpRemoteConfig rc(Settings(addr));
        EXPECT_EQ(FetchAndWait(rc), TaskOutcome::Faulted) << addr;
        EXPECT_EQ(rc.Info().failureReason, FetchFailureReason::Error);
    }
}

TEST(FakeRemoteConfig, ScriptsOutcomesAndHoldsCompletions) {
    MainThread::Drain();
    FakeRemoteConfig fake;
    fake.SetServerValues({{"Show_Intertisil_Ads", "3"}});
    fake.SetHoldCompletions(true);
    // Scripted results are used up in order: the default one goes to the first fetch and the
    // throttled failure to the second.
    fake.ScriptNextFetch({});
    fake.ScriptNextFetch({.outcome = TaskOutcome::Faulted,
                          .status = LastFetchStatus::Failure,
                          .reason = FetchFailureReason::Throttled});
    std::vector<TaskOutcome> done;
    fake.FetchAsync(0s, [&](TaskOutcome o) { done.push_back(o); });
    fake.FetchAsync(0s, [&](TaskOutcome o) { done.push_back(o); });
    EXPECT_EQ(fake.Info().status, LastFetchStatus::Pending);
    // Finishes only the older of the two held fetches. Its callback still needs the drain below,
    // and the status stays Pending because of the other one.
    EXPECT_EQ(fake.CompleteFetches(1), 1);
    MainThread::Drain();
    EXPECT_EQ(done, std::vector<TaskOutcome>{TaskOutcome::Completed});
    EXPECT_EQ(fake.Info().status, LastFetchStatus::Pending);
    fake.CompleteFetches();
    MainThread::Drain();
    EXPECT_EQ(done.back(), TaskOutcome::Faulted);
    EXPECT_EQ(fake.Info().failureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(fake.GetString("Show_Intertisil_Ads"), "");
    // The values staged by the first fetch survive the failure of the second and can still be
    // activated. The fake takes a null callback, and the value is readable without a drain.
    fake.ActivateAsync(nullptr);
    EXPECT_EQ(fake.GetString("Show_Intertisil_Ads"), "3");
}

}  // namespace
}  // namespace wm
