// The analytics stand-in. Checks in flight are kept so that Shutdown can wait
// for them: a worker that outlived its settings would write to a closed run.
#include "sdk/analytics/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/core/print_line.h"
#include "engine/core/services.h"
#include "engine/io/json.h"

namespace sw::analytics {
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
    std::shared_ptr<const sw::Callback<void(const std::string&)>> sink;  // called outside the lock
    long long seq = 0;
    std::string refused;  // the events file last found unusable, warned about once
    ~State() { JoinWorkers(); }
    void JoinWorkers() {
        std::vector<std::thread> ws;
        {
            std::lock_guard<std::mutex> lock(m);
            ws.swap(workers);
            joining = true;
        }
        wake.notify_all();
#ifndef __EMSCRIPTEN__  // the browser build never starts one
        for (auto& w : ws)
            if (w.joinable()) w.join();
#endif
        std::lock_guard<std::mutex> lock(m);
        joining = false;
    }
};

// Appends one event line. Non-blocking, and only to a regular file: a FIFO
// would hold the lock (and every caller behind it) until something read it.
// Past kMaxEventsBytes the file moves to "<file>.1", so it never grows without
// bound; a torn last line (a kill mid-write) is ended first so it cannot swallow this one.
void AppendLine(State& s, const std::string& file, const std::string& line) {
    auto refuse = [&](const std::string& why) {
        if (s.refused == file) return;
        s.refused = file;
        PrintLine(stderr,
                  {"[warning] [Analytics] events file ", file, " ", why, "; events are not written to it"});
    };
#ifdef __EMSCRIPTEN__
    // Only the desktop and headless runs name an events file: the browser build links no file code for one.
    (void)line;
    refuse("is not written in the browser");
#else
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st {};
    for (int attempt = 0;; ++attempt) {
        if (fd < 0) return refuse(std::string("cannot be opened: ") + std::strerror(errno));
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return refuse("is not a regular file");
        }
        if (st.st_size < kMaxEventsBytes || attempt > 0) break;
        ::close(fd);
        const std::string older = file + ".1";
        struct stat ost {};
        if (::lstat(older.c_str(), &ost) == 0 && !S_ISREG(ost.st_mode))
            return refuse("is full and " + older + " is not a regular file");
        if (std::rename(file.c_str(), older.c_str()) != 0)
            return refuse(std::string("is full and cannot be moved aside: ") + std::strerror(errno));
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    }
    std::string text = line + '\n';
    char last = '\n';
    if (st.st_size > 0) {
        const int rd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (rd >= 0) {
            if (::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(rd);
        }
    }
    if (last != '\n') text.insert(text.begin(), '\n');
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
#endif
}

State& S() {
    return sw::Services::Current().Get<State>();
}

}  // namespace

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::Missing:
            return "Missing";
        case DependencyStatus::Outdated:
            return "Outdated";
        case DependencyStatus::Disabled:
            return "Disabled";
        case DependencyStatus::Unknown:
            return "Unknown";
    }
    return "Unknown";
}

void PendingCheck::ContinueWith(sw::Callback<void(DependencyStatus)> continuation) {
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
    sw::Callback<void(DependencyStatus)> c;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        done_ = true;
        status_ = status;
        c = std::move(continuation_);
    }
    if (c) c(status);
}

void Analytics::Configure(const Settings& settings) {
    Shutdown();
    std::lock_guard<std::mutex> lock(S().m);
    S().settings = settings;
    S().logged.clear();
    S().refused.clear();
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
#ifdef __EMSCRIPTEN__
    // The browser build has no threads: its checks complete from Pump() whatever the settings say.
    constexpr bool mainLoop = true;
#else
    const bool mainLoop = s.settings.mainLoop;
#endif
    if (mainLoop) {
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

double Analytics::SecondsUntilDue() {
    const auto now = std::chrono::steady_clock::now();
    double next = std::numeric_limits<double>::infinity();
    std::lock_guard<std::mutex> lock(S().m);
    for (const MainLoopCheck& c : S().mainLoop)
        next = std::min(next, std::max(0.0, std::chrono::duration<double>(c.due - now).count()));
    return next;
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
    std::shared_ptr<const sw::Callback<void(const std::string&)>> sink;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(s.m);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        sw::Json j;  // field by field: a braced pair list is far more code
        j["seq"] = ++s.seq;
        j["time"] = ms;
        j["event"] = name;
        j["params"] = sw::Json::object();
        line = j.dump();
        s.logged.push_back(name);
        // POSIX calls, not a file stream: the web build then links no stream library.
        if (!s.settings.eventsFile.empty()) AppendLine(s, s.settings.eventsFile, line);
        sink = s.sink;
    }
    if (sink) (*sink)(line);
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

void Analytics::SetSink(sw::Callback<void(const std::string&)> sink) {
    auto shared =
        sink ? std::make_shared<const sw::Callback<void(const std::string&)>>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(S().m);
    S().sink = std::move(shared);
}

std::vector<std::string> Analytics::LoggedEvents() {
    std::lock_guard<std::mutex> lock(S().m);
    return S().logged;
}

}  // namespace sw::analytics
