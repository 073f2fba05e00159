// The analytics stand-in: where a check completes, what reaches the events file.
#include "sdk/analytics/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "engine/io/json.h"

using namespace sw::analytics;

namespace {

class AnalyticsSdk : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests do not share a folder. Anything an
        // earlier run left there is removed before the folder is created.
        dir = std::filesystem::temp_directory_path() /
              ("stackway-analytics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        Analytics::Shutdown();
        // The main-loop test's sink refers to a local variable of that test, so it is dropped here
        // and no later event can reach it.
        Analytics::SetSink(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(AnalyticsSdk, ACheckCompletesOnAWorkerThreadAndEventsGoToTheFileOnly) {
    Settings s;
    s.eventsFile = (dir / "analytics.jsonl").string();
    Analytics::Configure(s);
    // Carries the status and the thread's id from the continuation back to the test. The event is
    // logged before set_value, so it has been logged by the time get returns.
    std::promise<std::pair<DependencyStatus, std::thread::id>> done;
    Analytics::CheckAndFixDependenciesAsync()->ContinueWith([&done](DependencyStatus st) {
        Analytics::LogEvent(kEventLevelStart);
        done.set_value({st, std::this_thread::get_id()});
    });
    auto [status, thread] = done.get_future().get();
    EXPECT_EQ(status, DependencyStatus::Available);
    EXPECT_NE(thread, std::this_thread::get_id());
    // Ends the run before the file is read back.
    Analytics::Shutdown();
    std::ifstream in(s.eventsFile);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    auto j = sw::Json::parse(line);
    EXPECT_EQ(j["event"], "level_start");
    EXPECT_TRUE(j["params"].empty());
    EXPECT_FALSE(std::getline(in, line)) << "one line per event";
}

TEST_F(AnalyticsSdk, TheSettingMakesEveryCheckFail) {
    Settings s;
    s.checkResult = DependencyStatus::Missing;
    Analytics::Configure(s);
    auto check = Analytics::CheckAndFixDependenciesAsync();
    Analytics::Shutdown();  // waits for the worker
    // No wait or continuation is needed: after Shutdown has waited for the worker, the result can
    // be read directly.
    ASSERT_TRUE(check->IsCompleted());
    EXPECT_EQ(check->Result(), DependencyStatus::Missing);
    EXPECT_STREQ(DependencyStatusName(check->Result()), "Missing");
    // Attached late, the continuation runs at once, here.
    std::thread::id ranOn;
    check->ContinueWith([&ranOn](DependencyStatus) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(AnalyticsSdk, MainLoopChecksCompleteFromPump) {
    Settings s;
    s.mainLoop = true;
    // With no delay the check could complete at once, yet it must stay open until Pump is called.
    // The continuation runs inside that call, so its event is in lines right afterwards.
    s.checkSeconds = 0;
    Analytics::Configure(s);
    std::vector<std::string> lines;
    Analytics::SetSink([&lines](const std::string& l) { lines.push_back(l); });
    auto check = Analytics::CheckAndFixDependenciesAsync();
    check->ContinueWith([](DependencyStatus) { Analytics::LogEvent(kEventLevelStart); });
    EXPECT_FALSE(check->IsCompleted());
    Analytics::Pump();
    EXPECT_TRUE(check->IsCompleted());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"event\":\"level_start\""), std::string::npos);
}

// Whatever sits at the file's path, an event never blocks: a FIFO with no
// reader, or a folder, is skipped (with one warning) and the events go on.
TEST_F(AnalyticsSdk, AnEventsPathThatIsNoRegularFileNeverBlocks) {
    for (const char* kind : {"fifo", "directory"}) {
        SCOPED_TRACE(kind);
        const auto file = dir / (std::string(kind) + ".jsonl");
        if (*kind == 'f')
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        else
            std::filesystem::create_directories(file);
        Settings s;
        s.eventsFile = file.string();
        Analytics::Configure(s);
        // Logged from another thread so that the test can set a limit of 10 seconds and report a
        // block instead of hanging at the call.
        auto logged = std::async(std::launch::async, [] {
            for (int i = 0; i < 3; ++i) Analytics::LogEvent(kEventLevelStart);
        });
        ASSERT_EQ(logged.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "LogEvent blocked";
        // The events are kept in memory even though the file cannot take them. Both rounds expect
        // 3, not 3 and then 6, so the list starts afresh with Configure.
        EXPECT_EQ(Analytics::LoggedEvents().size(), 3u);
    }
}

TEST_F(AnalyticsSdk, TheFileMovesAsideWhenFullAndATornLineIsEnded) {
    Settings s;
    s.eventsFile = (dir / "analytics.jsonl").string();
    // A run killed mid-line left this; the next event starts on a line of its own.
    std::ofstream(s.eventsFile, std::ios::binary) << R"({"seq":1,"event":"level_start"})"
                                                     "\n"
                                                     R"({"seq":2,"ev)";
    Analytics::Configure(s);
    Analytics::LogEvent("after_kill");
    std::vector<std::string> lines;
    {
        std::ifstream in(s.eventsFile);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    // The whole line, the torn one and the new one. Without a line break put before it, the new
    // event would be stuck to the torn text and only two lines would be found.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(sw::Json::parse(lines[2])["event"], "after_kill");

    // A file of exactly the limit already counts as full. The next event moves it to the .1 name
    // with its size unchanged and becomes the only line of a new file.
    std::filesystem::resize_file(s.eventsFile, kMaxEventsBytes);
    Analytics::LogEvent("fresh");
    EXPECT_EQ(std::filesystem::file_size(dir / "analytics.jsonl.1"), static_cast<uintmax_t>(kMaxEventsBytes));
    std::ifstream in(s.eventsFile);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(sw::Json::parse(line)["event"], "fresh");
    EXPECT_FALSE(std::getline(in, line));
}

}  // namespace
