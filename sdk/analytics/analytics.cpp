// The analytics stand-in. Checks in flight are kept so that Shutdown can wait
// for them: a worker that outlived its settings would write to a closed run.
#include "sdk/analytics/analytics.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

namespace analytics {
namespace {

struct MainLoopCheck {
    std::chrono::steady_clock::time_point due;
    std::shared_ptr<PendingCheck> check;
};

struct State {
    std::mutex m;
    // Cuts the workers' waits short when they are joined: a run's exit never waits out a check.
    std::condition_variable wake;
    bool joining = false;
    Settings settings;
    std::vector<std::thread> workers;
    std::vector<MainLoopCheck> mainLoop;
    std::vector<std::string> logged;
    std::unique_ptr<App> app;
    std::function<void(const std::string&)> sink;
    long long seq = 0;
    ~State() { JoinWorkers(); }
    void JoinWorkers() {
        std::vector<std::thread> ws;
        {
            std::lock_guard<std::mutex> lock(m);
            ws.swap(workers);
            joining = true;
        }
        wake.notify_all();
        for (auto& w : ws)
            if (w.joinable()) w.join();
        std::lock_guard<std::mutex> lock(m);
        joining = false;
    }
};

State& S() {
    static State s;
    return s;
}

}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::Missing: return "Missing";
        case DependencyStatus::Outdated: return "Outdated";
        case DependencyStatus::Disabled: return "Disabled";
        case DependencyStatus::Unknown: return "Unknown";
    }
    return "Unknown";
}

void PendingCheck::ContinueWith(std::function<void(DependencyStatus)> continuation) {
    DependencyStatus status;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!done_) {
            continuation_ = std::move(continuation);
            return;
        }
        status = status_;
    }
    if (continuation) continuation(status);
}

bool PendingCheck::IsCompleted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

DependencyStatus PendingCheck::Result() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void PendingCheck::Complete(DependencyStatus status) {
    std::function<void(DependencyStatus)> c;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        done_ = true;
        status_ = status;
        c.swap(continuation_);
    }
    if (c) c(status);
}

void Analytics::Configure(const Settings& settings) {
    Shutdown();
    std::lock_guard<std::mutex> lock(S().m);
    S().settings = settings;
    S().logged.clear();
    S().app.reset();
}

void Analytics::Shutdown() {
    S().JoinWorkers();
    std::lock_guard<std::mutex> lock(S().m);
    S().mainLoop.clear();
}

std::shared_ptr<PendingCheck> Analytics::CheckAndFixDependenciesAsync() {
    auto check = std::make_shared<PendingCheck>();
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    const DependencyStatus result = s.settings.checkResult.value_or(DependencyStatus::Available);
    const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s.settings.checkSeconds));
    if (s.settings.mainLoop) {
        s.mainLoop.push_back({std::chrono::steady_clock::now() + wait, check});
    } else {
        s.workers.emplace_back([check, result, wait] {
            {
                State& st = S();
                std::unique_lock<std::mutex> lock(st.m);
                st.wake.wait_for(lock, wait, [&st] { return st.joining; });
            }
            check->Complete(result);
        });
    }
    return check;
}

void Analytics::Pump() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::shared_ptr<PendingCheck>> due;
    DependencyStatus result;
    {
        std::lock_guard<std::mutex> lock(S().m);
        result = S().settings.checkResult.value_or(DependencyStatus::Available);
        auto& q = S().mainLoop;
        for (auto it = q.begin(); it != q.end();) {
            if (it->due <= now) {
                due.push_back(it->check);
                it = q.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : due) c->Complete(result);
}

void Analytics::LogEvent(const std::string& name) {
    State& s = S();
    std::function<void(const std::string&)> sink;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(s.m);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
        nlohmann::ordered_json j{{"seq", ++s.seq}, {"time", ms}, {"event", name},
                                 {"params", nlohmann::ordered_json::object()}};
        line = j.dump();
        s.logged.push_back(name);
        if (!s.settings.eventsFile.empty()) {
            // stdio, not a file stream: the web build then links no stream library.
            if (std::FILE* out = std::fopen(s.settings.eventsFile.c_str(), "ab")) {
                std::fputs((line + '\n').c_str(), out);
                std::fclose(out);
            }
        }
        sink = s.sink;
    }
    if (sink) sink(line);
}

App& Analytics::DefaultInstance() {
    std::lock_guard<std::mutex> lock(S().m);
    if (!S().app) S().app = std::make_unique<App>();
    return *S().app;
}

bool Analytics::HasDefaultInstance() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().app != nullptr;
}

void Analytics::SetSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(S().m);
    S().sink = std::move(sink);
}

std::vector<std::string> Analytics::LoggedEvents() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().logged;
}

}  // namespace analytics
