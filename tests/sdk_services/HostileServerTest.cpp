// The service clients against servers that misbehave on purpose, addresses that are too long,
// throttles far in the future, kills and quits in the middle of an upload, a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/sdk/analytics/DurableAnalytics.h"
#include "engine/sdk/remote_config/HttpRemoteConfig.h"
#include "tests/platform/FaultyVfs.h"
#include "tests/platform/TempDir.h"
#include "tests/sdk_services/TestServer.h"
#include "tests/support/Wait.h"

namespace wm {
namespace {
using namespace std::chrono_literals;
using nlohmann::json;
using test::RawServer;

using test::DrainUntil;

bool Logged(std::string_view needle) { return Debug::Contains(needle); }

std::string AllLines() {
    std::string out;
    for (auto& l : Debug::PeekLines()) out += l.text + "\n";
    return out;
}

// ---- answers no server should send

void EndlessChunked(int fd, const std::atomic<bool>& stop) {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", stop)) return;
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
    for (int i = 0; i < 8192 && RawServer::Send(fd, chunk, stop); ++i) {
    }
}

void HugeHeaders(int fd, const std::atomic<bool>& stop) {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\n", stop)) return;
    const std::string pad(1000, 'a');
    for (int i = 0; i < 20000; ++i)
        if (!RawServer::Send(fd, "X-Pad-" + std::to_string(i) + ": " + pad + "\r\n", stop)) return;
    RawServer::Send(fd, "Content-Length: 2\r\n\r\n{}", stop);
}

// One header line of 10 MB, far past the client's own line limit.
void OneHugeHeader(int fd, const std::atomic<bool>& stop) {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\nX-Pad: ", stop)) return;
    const std::string pad(1 << 16, 'a');
    for (int i = 0; i < 160 && RawServer::Send(fd, pad, stop); ++i) {
    }
    RawServer::Send(fd, "\r\nContent-Length: 2\r\n\r\n{}", stop);
}

// Never silent for long, never done: one byte of the body every 0.2 s.
void Drip(int fd, const std::atomic<bool>& stop) {
    if (!RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n", stop)) return;
    for (size_t i = 0; i < 60000 && !stop; ++i) {
        if (!RawServer::Send(fd, " ", stop)) return;
        for (int t = 0; t < 20 && !stop; ++t) std::this_thread::sleep_for(10ms);  // 0.2 s a byte
    }
}

struct Hostile {
    const char* name;
    RawServer::Script script;
    const char* logged;  // the clear error the client gives
};
// A case by its name in listings and failures (its bytes hold addresses).
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

const Hostile kHostile[] = {
    {"endless_chunked_body", EndlessChunked, "larger than"},
    {"twenty_thousand_headers", HugeHeaders, "headers are larger than"},
    {"ten_megabyte_header", OneHugeHeader, "headers are larger than"},
    {"one_byte_at_a_time", Drip, "no complete answer within"},
};

class HostileServer : public ::testing::TestWithParam<Hostile> {
  protected:
    void SetUp() override {
        Debug::SetEcho(false);
        Debug::Clear();
        MainThread::Drain();
    }
    test::TempDir dir;
};

TEST_P(HostileServer, RemoteConfigFailsWithAClearErrorAndStaysBounded) {
    RawServer server(GetParam().script);
    HttpRemoteConfigSettings s;
    s.address = server.Url("/config");
    s.dataDir = dir.path();
    s.timeout = 500ms;
    s.deadline = 600ms;
    HttpRemoteConfig rc(s);
    std::optional<TaskOutcome> got;
    rc.FetchAsync(0s, [&](TaskOutcome o) { got = o; });
    ASSERT_TRUE(DrainUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, TaskOutcome::Faulted);
    EXPECT_EQ(rc.Info().status, LastFetchStatus::Failure);
    EXPECT_TRUE(Logged(GetParam().logged)) << GetParam().logged << "\n" << AllLines();
}

TEST_P(HostileServer, AnalyticsKeepsTheEventAndRetries) {
    RawServer server(GetParam().script);
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    c.endpoint = server.Url("/collect");
    c.initialBackoff = 5s;  // one attempt within the test
    c.timeout = 500ms;
    c.deadline = 600ms;
    c.shutdownGrace = 0ms;
    DurableAnalytics a(c);
    a.LogEvent("Level_Win", {{"Level", std::int64_t{3}}});
    ASSERT_TRUE(DrainUntil([&] { return Logged("delivery failed"); }));
    EXPECT_TRUE(Logged(GetParam().logged)) << GetParam().logged << "\n" << AllLines();
    EXPECT_EQ(a.Stats().queued, 1);
    EXPECT_EQ(a.Stats().delivered, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileServer, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- addresses and dates

TEST(HostileInput, OverlongAddressesAreRefusedWithAReason) {
    Debug::SetEcho(false);
    const std::string longHost = "http://" + std::string(20000, 'a') + ":80/x";
    const std::string longPath = "http://127.0.0.1:1/" + std::string(60000, 'p');
    for (const std::string& url : {longHost, longPath}) {
        std::string why;
        EXPECT_FALSE(ParseHttpUrl(url, &why));
        EXPECT_NE(why.find("longer than"), std::string::npos) << why;
    }
    test::TempDir dir;
    Debug::Clear();
    HttpRemoteConfigSettings s;
    s.address = longHost;
    s.dataDir = dir.path();
    HttpRemoteConfig rc(s);
    std::optional<TaskOutcome> got;
    rc.FetchAsync(0s, [&](TaskOutcome o) { got = o; });
    ASSERT_TRUE(DrainUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, TaskOutcome::Faulted);
    for (auto& l : Debug::PeekLines()) EXPECT_LT(l.text.size(), 600u) << "quotes the address whole";

    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    c.endpoint = std::string("http://") + std::string(20000, 'b');
    DurableAnalytics a(c);
    a.LogEvent("Level_Win", {{"Level", std::int64_t{1}}});
    EXPECT_TRUE(a.WaitUntilDelivered(10s));  // to the local file instead
}

TEST(HostileInput, RetryAfterIsClampedToADay) {
    const SystemTime now = std::chrono::system_clock::from_time_t(1'800'000'000);
    const auto day = std::chrono::hours(24);
    struct Case {
        const char* value;
        std::optional<SystemTime> want;
    } cases[] = {
        {"120", now + 120s},
        {"99999999999999999999", now + day},
        {"Fri, 31 Dec 9999 23:59:59 GMT", now + day},
        {"Thu, 01 Jan 1970 00:00:00 GMT", now},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RetryAfterTime(c.value, now), c.want) << c.value;
}

// ---- events: ids, no copies, no resend after a clean quit

std::vector<json> Lines(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream f(p);
    for (std::string line; std::getline(f, line);) out.push_back(json::parse(line));
    return out;
}

TEST(EventIds, TheLocalFileNeverHoldsACopy) {
    Debug::SetEcho(false);
    test::TempDir dir;
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    {
        DurableAnalytics a(c);
        for (int i = 1; i <= 3; ++i) a.LogEvent("Level_Win", {{"Level", std::int64_t{i}}});
        ASSERT_TRUE(a.WaitUntilDelivered(10s));
    }
    const auto file = dir.path() / "analytics.jsonl";
    const std::vector<json> first = Lines(file);
    ASSERT_EQ(first.size(), 3u);
    // As a kill between writing the file and emptying the queue leaves them: the same events
    // queued again, and a line cut short.
    {
        SqliteQueue q(dir.path() / "analytics.sqlite3");
        for (const json& e : first) q.Push(e.dump());
        std::ofstream(file, std::ios::app) << R"({"id":"cut","na)";
    }
    {
        DurableAnalytics a(c);
        a.LogEvent("Level_Faild", {{"Level", std::int64_t{4}}});
        ASSERT_TRUE(a.WaitUntilDelivered(10s));
    }
    const std::vector<json> all = Lines(file);
    ASSERT_EQ(all.size(), 4u);
    std::set<std::string> ids;
    for (const json& e : all) ids.insert(e["id"].get<std::string>());
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(all[3]["name"], "Level_Faild");
}

// A receiver that drops copies by id, answering after a pause.
struct Receiver {
    std::mutex mu;
    std::map<std::string, int> seen;  // id -> times received
    std::atomic<int> requests{0};
    std::atomic<int> pauseMs{0};  // checked every 10 ms, so a test can cut a pause short
    void Install(test::TestServer& s) {
        s.server.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            {
                std::lock_guard lock(mu);
                json body = json::parse(req.body, nullptr, false);
                if (!body.is_object()) ADD_FAILURE() << req.body;
                for (auto& e : body["events"]) ++seen[e["id"].get<std::string>()];
            }
            for (int t = 0; t * 10 < pauseMs; ++t) std::this_thread::sleep_for(10ms);
            res.status = 204;
        });
    }
};

TEST(EventIds, ACleanQuitDuringAnUploadDoesNotSendItAgain) {
    Debug::SetEcho(false);
    test::TempDir dir;
    Receiver receiver;
    receiver.pauseMs = 300;
    test::TestServer server;
    receiver.Install(server);
    server.Start();
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    c.endpoint = server.Url("/collect");
    {
        DurableAnalytics a(c);
        a.LogEvent("Level_Win", {{"Level", std::int64_t{1}}});
        a.LogEvent("Level_Win", {{"Level", std::int64_t{2}}});
        ASSERT_TRUE(DrainUntil([&] { return receiver.requests > 0; }));
        // The player quits while the answer is on its way.
    }
    receiver.pauseMs = 0;
    {
        DurableAnalytics a(c);
        EXPECT_TRUE(a.WaitUntilDelivered(10s));
        EXPECT_EQ(a.Stats().queued, 0);
    }
    std::lock_guard lock(receiver.mu);
    ASSERT_EQ(receiver.seen.size(), 2u);
    for (auto& [id, n] : receiver.seen) EXPECT_EQ(n, 1) << id << " was sent again";
}

TEST(EventIds, AfterAKillTheResentBatchCarriesTheSameIds) {
    Debug::SetEcho(false);
    test::TempDir dir;
    Receiver receiver;
    receiver.pauseMs = 20000;  // no answer before the kill
    test::TestServer server;
    receiver.Install(server);
    server.Start();
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    c.endpoint = server.Url("/collect");
    // A program of its own (child/KilledUploader.cpp): killed for real. Everything the child
    // needs is made before the fork: it only calls execv.
    std::string program = WM_KILLED_UPLOADER, dataDir = dir.path().string();
    char* argv[] = {program.data(), dataDir.data(), c.endpoint.data(), nullptr};
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } killer{child};
    ASSERT_TRUE(DrainUntil([&] { return receiver.requests > 0; }));
    kill(child, SIGKILL);
    receiver.pauseMs = 0;
    {
        DurableAnalytics a(c);
        EXPECT_TRUE(a.WaitUntilDelivered(10s));
    }
    std::lock_guard lock(receiver.mu);
    ASSERT_EQ(receiver.seen.size(), 1u) << "the copy has the same id: the receiver drops it";
    EXPECT_EQ(receiver.seen.begin()->second, 2);
}

// ---- a full disk under the queue

TEST(EventQueue, EventsRefusedByAFullDiskReachTheFileLater) {
    Debug::SetEcho(false);
    test::FaultyVfs::Install();
    test::TempDir dir;
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    c.initialBackoff = 5ms;
    c.maxBackoff = 20ms;
    {
        DurableAnalytics a(c);
        a.LogEvent("Level_Win", {{"Level", std::int64_t{1}}});
        ASSERT_TRUE(a.WaitUntilDelivered(10s));
        test::FaultyVfs::diskFull = true;
        a.LogEvent("Level_Win", {{"Level", std::int64_t{2}}});
        a.LogEvent("Level_Faild", {{"Level", std::int64_t{3}}});
        EXPECT_EQ(a.Stats().queued, 2);
        // The worker tries the full disk again (and is refused) before it has room.
        const int refusedSoFar = test::FaultyVfs::refusedFull;
        ASSERT_TRUE(test::WaitFor([&] { return test::FaultyVfs::refusedFull > refusedSoFar; }))
            << "no retry while the disk was full";
        test::FaultyVfs::diskFull = false;
        EXPECT_TRUE(a.WaitUntilDelivered(10s));
    }
    test::FaultyVfs::Reset();
    EXPECT_EQ(Lines(dir.path() / "analytics.jsonl").size(), 3u);
}

// A batch delivered whose removal the disk refuses (full, or the file locked elsewhere) is not
// sent again: the removal is retried with back-off, and the file mode never writes a copy, in
// this run or the next.
TEST(EventQueue, ARefusedRemovalIsRetriedWithoutSendingTheBatchAgain) {
    Debug::SetEcho(false);
    test::FaultyVfs::Install();
    for (bool http : {true, false}) {
        SCOPED_TRACE(http ? "upload" : "local file");
        test::TempDir dir;
        test::TestServer server;
        Receiver receiver;
        receiver.Install(server);
        server.Start();
        DurableAnalyticsConfig c;
        c.dataDir = dir.path();
        c.initialBackoff = 1ms;
        c.maxBackoff = 4ms;
        const auto jsonl = dir.path() / "analytics.jsonl";
        {
            // Four events queued while nothing can take them.
            DurableAnalyticsConfig offline = c;
            if (http)
                offline.endpoint =
                    "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/collect";
            else
                std::filesystem::create_directory(jsonl);  // cannot be opened for writing
            DurableAnalytics a(offline);
            for (int i = 1; i <= 4; ++i) a.LogEvent("Level_Win", {{"Level", std::int64_t{i}}});
            EXPECT_EQ(a.Stats().delivered, 0);
        }
        if (!http) std::filesystem::remove(jsonl);
        if (http) c.endpoint = server.Url("/collect");
        test::FaultyVfs::refuseWrites = 100;
        Debug::Clear();
        {
            DurableAnalytics a(c);
            ASSERT_TRUE(a.WaitUntilDelivered(20s));
            EXPECT_EQ(test::FaultyVfs::refused, 100);
            EXPECT_EQ(a.Stats().delivered, 4);
            EXPECT_EQ(a.Stats().queued, 0);
        }
        size_t lines = 0;
        for (auto& l : Debug::PeekLines())
            lines += l.text.find("cannot remove them") != l.text.npos;
        EXPECT_EQ(lines, 1u) << "one line for the streak";
        if (http) {
            std::lock_guard lock(receiver.mu);
            EXPECT_EQ(receiver.requests, 1);
            ASSERT_EQ(receiver.seen.size(), 4u);
            for (auto& [id, n] : receiver.seen) EXPECT_EQ(n, 1) << id;
        } else {
            EXPECT_EQ(Lines(jsonl).size(), 4u);
        }
        test::FaultyVfs::Reset();
    }
}

// Records still queued after a run wrote them (a kill, or a removal refused to the end) are
// found in the file however far back they were written.
TEST(EventQueue, ALocalFileNeverTakesACopyOfRecordsWrittenLongAgo) {
    Debug::SetEcho(false);
    test::TempDir dir;
    DurableAnalyticsConfig c;
    c.dataDir = dir.path();
    const auto jsonl = dir.path() / "analytics.jsonl";
    {
        DurableAnalytics a(c);
        for (int i = 1; i <= 3; ++i) a.LogEvent("Level_Faild", {{"Level", std::int64_t{i}}});
        ASSERT_TRUE(a.WaitUntilDelivered(10s));
    }
    const std::vector<json> first = Lines(jsonl);
    ASSERT_EQ(first.size(), 3u);
    {
        std::ofstream out(jsonl, std::ios::app);
        for (int i = 0; i < 30000; ++i)  // about 2 MB written after them
            out << R"({"id":"old)" << i << R"(","name":"Level_Win","params":{"Level":1}})"
                << "\n";
        SqliteQueue q(dir.path() / "analytics.sqlite3");
        for (const json& e : first) q.Push(e.dump());
    }
    {
        DurableAnalytics a(c);
        a.LogEvent("Level_Win", {{"Level", std::int64_t{4}}});
        ASSERT_TRUE(a.WaitUntilDelivered(10s));
        EXPECT_EQ(a.Stats().queued, 0);
    }
    const std::vector<json> lines = Lines(jsonl);
    std::set<std::string> ids;
    for (const json& e : lines) ids.insert(e["id"].get<std::string>());
    EXPECT_EQ(lines.size(), 30004u);
    EXPECT_EQ(ids.size(), lines.size()) << "an id written twice";
}

TEST(EventQueue, AQueueInTroubleAtStartIsLeftAloneAndFilledOnceItWorks) {
    Debug::SetEcho(false);
    test::FaultyVfs::Install();
    test::TempDir dir;
    const auto file = dir.path() / "analytics.sqlite3";
    { SqliteQueue(file).Push("old"); }
    test::FaultyVfs::diskFull = true;
    test::FaultyVfs::noShm = true;  // as a full disk at start-up: no room for the WAL index
    {
        SqliteQueue q(file);
        EXPECT_FALSE(q.IsPersistent());
        q.Push("new");
        EXPECT_EQ(q.Count(), 1);  // this run's record, in memory
        size_t aside = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            aside += e.path().string().find(".corrupt-") != std::string::npos;
        EXPECT_EQ(aside, 0u) << "trouble is not damage";
        EXPECT_FALSE(q.Retry());
        test::FaultyVfs::Reset();
        EXPECT_TRUE(q.Retry());
        EXPECT_TRUE(q.IsPersistent());
        EXPECT_EQ(q.Count(), 2);
    }
    SqliteQueue q(file);
    std::vector<std::string> bodies;
    for (auto& item : q.Peek(10)) bodies.push_back(item.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"old", "new"}));
}

}  // namespace
}  // namespace wm
