// Whole-file reads through stdio (no streams, so the web game links none), or
// from an archive held in memory: the web game fetches its assets as one file and
// has no file system at all.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sw {

// The file's bytes into `out`; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& out);
// The whole file, or nothing when it cannot be read.
inline std::string ReadText(const std::string& path) {
    std::string text;
    ReadFile(path, text);
    return text;
}

// Whether `path` opens and reads (an empty path or a folder does not).
bool FileReadable(const std::string& path);

// Whether `path` is a folder; in memory, whether some file lies under it.
bool FolderExists(const std::string& path);

// Files by absolute path, read-only. The archive's layout (varints little-endian
// base 128): "SWPK", varint count; per entry a varint size; per entry a byte of
// how many leading bytes its path shares with the entry before's, varint length
// of the rest, the rest; then the entries' bytes one after another.
class MemoryFiles {
public:
    // False with `error` naming the entry and what is wrong; the archive is kept whole.
    bool Parse(std::string archive, std::string& error);
    const std::string_view* Find(const std::string& path) const;
    bool HasFolder(const std::string& path) const;
    size_t size() const { return files_.size(); }

private:
    std::string bytes_;
    std::map<std::string, std::string_view, std::less<>> files_;
};

// Once installed, every read above looks only in `files`; null goes back to the disk.
void InstallMemoryFiles(std::shared_ptr<const MemoryFiles> files);

}  // namespace sw
