// Running the build's executables from a test: where they are, a command's
// output and exit status, and a fresh folder of the test's own.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace run_app {

namespace fs = std::filesystem;

// The build's executables sit in app/, beside the tests' folder.
inline fs::path BuildApp(const char* name) {
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / name;
}

// Standard output of a shell command; `status` its exit code (-1 when it did not exit).
inline std::string RunCommand(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    status = pclose(p);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

inline fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("stackway_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace run_app
