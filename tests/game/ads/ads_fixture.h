// The real facade and adapter over the simulated network, which reports from its
// own thread on a virtual clock moved before each frame (steps of 1/64 s, so ad
// lengths in halves and quarters land on whole frames). Records every caller
// callback with its frame and whether it ran on the main thread.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "game/ads/ads_manager.h"
#include "sdk/admediation/admediation.h"

class AdsFixture : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 64;

    struct Call {
        std::string name;
        int64_t frame;
        bool onMain;
        bool operator==(const Call&) const = default;
    };

    void SetUp() override {
        services = std::make_unique<sw::Services>();
        sw::Log::SetStderr(getenv("SW_TEST_LOG") != nullptr);
        logSink =
            sw::Log::onLine().Connect([this](sw::LogLevel, const std::string& m) { logs.push_back(m); });
        prefs = std::make_shared<sw::MemoryPrefsBackend>();
        sw::PreferenceStore::SetBackend(prefs);
        engine = std::make_unique<sw::Engine>();
        mainThread = std::this_thread::get_id();
    }
    void TearDown() override {
        engine.reset();
        logSink.Reset();
        services.reset();  // stops the SDK's thread before the fixture's hook goes
    }

    // Starts the network with `adsText` (on top of quick, always-filling defaults) and the facade.
    AdsManager* Start(const std::string& adsText = "", bool autoClose = true, uint64_t seed = 5) {
        std::string error;
        auto n = sw::admediation::ParseAdsSpec(
            "fill=1,latency=0.25,fail=0,video=1,inter=1,close=0.5,retry=0.25,pacing=0" +
                (adsText.empty() ? "" : "," + adsText),
            error);
        EXPECT_TRUE(n) << error;
        sw::admediation::AdMediation::Configure(
            *n, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Virtual, seed, autoClose});
        sw::admediation::AdMediation::SetHook([this](const std::string& what) {
            std::lock_guard<std::mutex> lock(hookMutex);
            hooked.push_back({what, sw::admediation::AdMediation::IsSdkThread()});
        });
        return AdsManager::Instance();
    }

    // Input fed between two frames reaches the next one.
    void Frame(double dt = kStep) {
        now += dt;
        sw::admediation::AdMediation::AdvanceTo(now);
        ++frame;
        engine->Frame(dt);
        sw::Input::BeginFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // A caller callback that records itself.
    std::function<void()> Rec(const std::string& name) {
        return [this, name] { calls.push_back({name, frame, std::this_thread::get_id() == mainThread}); };
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const Call& c : calls) n += c.name == name ? 1 : 0;
        return n;
    }
    bool Logged(const std::string& line) const {
        for (const auto& l : logs)
            if (l == line) return true;
        return false;
    }
    // SDK events seen so far that were raised on a thread other than the SDK's.
    std::vector<std::string> EventsOffTheSdkThread() {
        static const std::vector<std::string> kOps = {"ValidateIntegration",
                                                      "Init",
                                                      "LoadBanner",
                                                      "DisplayBanner",
                                                      "HideBanner",
                                                      "DestroyBanner",
                                                      "LoadInterstitial",
                                                      "ShowInterstitial",
                                                      "ShowRewardedVideo",
                                                      "Pause",
                                                      "Resume",
                                                      "Close",
                                                      "Watch"};
        std::lock_guard<std::mutex> lock(hookMutex);
        std::vector<std::string> out;
        for (const auto& [what, sdkThread] : hooked)
            if (std::find(kOps.begin(), kOps.end(), what) == kOps.end() && !sdkThread) out.push_back(what);
        return out;
    }

    std::unique_ptr<sw::Services> services;  // fresh for each SetUp, gone after TearDown
    std::unique_ptr<sw::Engine> engine;
    std::shared_ptr<sw::MemoryPrefsBackend> prefs;
    std::thread::id mainThread;
    double now = 0;
    int64_t frame = 0;
    std::vector<Call> calls;
    std::vector<std::string> logs;
    sw::ScopedConnection logSink;
    std::mutex hookMutex;
    std::vector<std::pair<std::string, bool>> hooked;
};
