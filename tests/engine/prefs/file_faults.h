// File operations that fail or lie, for the durable-write tests: one that fails
// a chosen call with a chosen errno, and one that models what reaches the disk
// so a power cut can drop everything not yet synced.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/file_ops.h"

namespace sw::testing {

enum class FileOp { MakeTemp, Write, Fchmod, Fsync, Close, Rename, FsyncDir };

// Fails every call of one kind with `err` once armed; `halfWrite` first lets a
// write through with half its bytes, as a disk filling up mid-write does.
class FailingFileOps : public FileOps {
public:
    std::optional<FileOp> failing;
    int err = EIO;
    bool halfWrite = false;

    int MakeTemp(std::string& t) override { return Fails(FileOp::MakeTemp) ? -1 : FileOps::MakeTemp(t); }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (failing == FileOp::Write && halfWrite && !halfDone_ && size > 1) {
            halfDone_ = true;
            return FileOps::Write(fd, data, size / 2);
        }
        return Fails(FileOp::Write) ? -1 : FileOps::Write(fd, data, size);
    }
    int Fchmod(int fd, mode_t m) override { return Fails(FileOp::Fchmod) ? -1 : FileOps::Fchmod(fd, m); }
    int Fsync(int fd) override { return Fails(FileOp::Fsync) ? -1 : FileOps::Fsync(fd); }
    int Close(int fd) override {
        // The descriptor is gone either way, as close(2) promises.
        const int rc = FileOps::Close(fd);
        return Fails(FileOp::Close) ? -1 : rc;
    }
    int Rename(const std::string& a, const std::string& b) override {
        return Fails(FileOp::Rename) ? -1 : FileOps::Rename(a, b);
    }
    int FsyncDir(const std::string& d) override {
        return Fails(FileOp::FsyncDir) ? -1 : FileOps::FsyncDir(d);
    }

private:
    bool Fails(FileOp op) {
        if (failing != op) return false;
        errno = err;
        return true;
    }
    bool halfDone_ = false;
};

// Real files in one folder, plus a model of what the disk holds for sure: file
// data counts once fsynced, names (new files, renames, unlinks) once the folder
// is fsynced. PowerCut() puts the folder back to that state. After `budget`
// calls every call fails, as a machine that lost power mid-write.
class PowerCutFileOps : public FileOps {
public:
    explicit PowerCutFileOps(std::filesystem::path dir) : dir_(std::move(dir)) {
        for (auto& e : std::filesystem::directory_iterator(dir_))
            if (e.is_regular_file())
                live_[e.path().string()] = durable_[e.path().string()] = NewInode(ReadAll(e.path()));
    }
    std::optional<int> budget;

    int MakeTemp(std::string& t) override {
        if (Dead()) return -1;
        const int fd = FileOps::MakeTemp(t);
        if (fd >= 0) {
            live_[t] = fdInode_[fd] = NewInode("");
            fdPath_[fd] = t;
        }
        return fd;
    }
    ssize_t Write(int fd, const void* d, size_t n) override { return Dead() ? -1 : FileOps::Write(fd, d, n); }
    int Fchmod(int fd, mode_t m) override { return Dead() ? -1 : FileOps::Fchmod(fd, m); }
    int Fsync(int fd) override {
        if (Dead()) return -1;
        const int rc = FileOps::Fsync(fd);
        if (rc == 0 && fdInode_.count(fd)) synced_[fdInode_[fd]] = ReadAll(fdPath_[fd]);
        return rc;
    }
    int Close(int fd) override {
        fdInode_.erase(fd);
        fdPath_.erase(fd);
        const int rc = FileOps::Close(fd);
        return Dead() ? -1 : rc;
    }
    int Rename(const std::string& a, const std::string& b) override {
        if (Dead()) return -1;
        const int rc = FileOps::Rename(a, b);
        if (rc == 0 && live_.count(a)) {
            live_[b] = live_[a];
            live_.erase(a);
        }
        return rc;
    }
    int Unlink(const std::string& p) override {
        live_.erase(p);
        return FileOps::Unlink(p);
    }
    int FsyncDir(const std::string& d) override {
        if (Dead()) return -1;
        const int rc = FileOps::FsyncDir(d);
        if (rc == 0) durable_ = live_;
        return rc;
    }

    // What survives: each durable name with its inode's synced bytes; nothing else.
    void PowerCut() {
        for (auto& [name, inode] : live_) std::filesystem::remove(name);
        for (auto& [name, inode] : durable_) std::filesystem::remove(name);
        for (auto& [name, inode] : durable_) std::ofstream(name, std::ios::binary) << synced_[inode];
        live_ = durable_;
        budget.reset();
    }

private:
    bool Dead() {
        if (!budget) return false;
        if (*budget > 0) {
            --*budget;
            return false;
        }
        errno = EIO;
        return true;
    }
    int NewInode(std::string data) {
        synced_.push_back(std::move(data));
        return static_cast<int>(synced_.size()) - 1;
    }
    static std::string ReadAll(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::vector<std::string> synced_;            // per inode
    std::map<std::string, int> live_, durable_;  // name -> inode
    std::map<int, int> fdInode_;
    std::map<int, std::string> fdPath_;
};

}  // namespace sw::testing
