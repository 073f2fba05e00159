// The system file operations and the atomic writer over them.
#include "engine/io/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace sw {

int FileOps::MakeTemp(std::string& pathTemplate) {
    std::vector<char> name(pathTemplate.begin(), pathTemplate.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) pathTemplate.assign(name.data());
    return fd;
}

ssize_t FileOps::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileOps::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileOps::Fsync(int fd) {
    return ::fsync(fd);
}
int FileOps::Close(int fd) {
    return ::close(fd);
}
int FileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileOps::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int FileOps::FsyncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc;
}

FileOps& SystemFileOps() {
    static FileOps ops;
    return ops;
}

std::string AtomicTempPrefix(const std::string& path) {
    const std::filesystem::path target(path);
    const std::filesystem::path dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    return (dir / ("." + target.filename().string() + ".tmp")).string();
}

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string& error, FileOps& ops) {
    const std::filesystem::path target(path);
    const std::string dir = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    // A unique name per write: two writers never share or delete each other's file.
    std::string tmp = AtomicTempPrefix(path) + "XXXXXX";
    const int fd = ops.MakeTemp(tmp);
    if (fd < 0) return error = path + ": cannot create a temporary file: " + std::strerror(errno), false;

    auto fail = [&](const char* what, int err, bool open) {
        if (open) ops.Close(fd);
        ops.Unlink(tmp);
        error = path + ": " + what + ": " + std::strerror(err);
        return false;
    };
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ops.Write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write with room left would spin for ever; the disk is as good as full.
        if (n <= 0) return fail("cannot write", n < 0 ? errno : ENOSPC, true);
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; the store is an ordinary user file.
    if (ops.Fchmod(fd, 0644) != 0) return fail("cannot set permissions", errno, true);
    if (ops.Fsync(fd) != 0) return fail("cannot flush to disk", errno, true);
    if (ops.Close(fd) != 0) return fail("cannot close", errno, false);
    if (ops.Rename(tmp, path) != 0) return fail("cannot replace the file", errno, false);
    // The rename lives in the folder: until the folder is synced a power cut can bring the old file back.
    if (ops.FsyncDir(dir) != 0)
        return error =
                   path + ": written, but the folder could not be flushed to disk: " + std::strerror(errno),
               false;
    return true;
}

}  // namespace sw
