// The few file operations a durable write needs, behind one seam so tests can
// make them fail half-way or lie about what reached the disk.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace sw {

// Each call behaves as its POSIX namesake: -1 (or a short count) with errno set on failure.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual int MakeTemp(std::string& pathTemplate);  // mkstemp: the XXXXXX tail is filled in
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
    virtual int FsyncDir(const std::string& dir);  // makes renames and new names in `dir` durable
};

// The real file system.
FileOps& SystemFileOps();

// Replaces `path` by `text` so that a crash at any point leaves either the old
// file or the new one, never a mix: a uniquely named temporary file in the same
// folder, fsync, rename over the target, fsync the folder. On failure the
// temporary file is gone, the old file untouched, and `error` says which step
// failed and why (naming `path`). A failed folder fsync is a failure too: the
// new file is in place but may not survive a power cut.
bool WriteFileAtomic(const std::string& path, const std::string& text, std::string& error,
                     FileOps& ops = SystemFileOps());

// The prefix of the temporary files WriteFileAtomic makes for `path`
// (".NAME.tmp" in the same folder), so a reader can sweep up leftovers.
std::string AtomicTempPrefix(const std::string& path);

}  // namespace sw
