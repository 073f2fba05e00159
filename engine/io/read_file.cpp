// Whole-file reads, from the disk or the installed archive.
#include "engine/io/read_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

// The web game has no file system: its archive holds every file, and stdio's file code
// stays out of it. A tool built for node (STACKWAY_NODE_FILES) reads the host's files.
#if defined(__EMSCRIPTEN__) && !defined(STACKWAY_NODE_FILES)
#define SW_NO_DISK 1
#else
#define SW_NO_DISK 0
#endif

namespace sw {

namespace {
std::shared_ptr<const MemoryFiles>& Installed() {
    static std::shared_ptr<const MemoryFiles> files;
    return files;
}

// "/assets//Levels/./L.json" and "/assets/Levels/L.json" name one file.
std::string Normal(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (path[i] == '/' && !out.empty() && out.back() == '/') {
            ++i;
        } else if (path.compare(i, 2, "./") == 0 && (out.empty() || out.back() == '/')) {
            // Dropped only at the start of a component, so "a./b" keeps its dot. A ".." is copied
            // through unresolved.
            i += 2;
        } else {
            out += path[i++];
        }
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// A little-endian base-128 number, at most 32 bits.
bool Varint(const std::string& b, size_t& at, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35 && at < b.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(b[at++]);
        // The fifth byte can supply only bits 28 to 31; a larger value would overflow 32 bits or
        // ask for a sixth byte. As a plain case, AC 02 reads as 0x2C + (2 << 7) = 300.
        if (shift == 28 && byte > 0x0F) return false;
        v |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}
}  // namespace

// Walks the sizes, then the paths, then the paths again beside the sizes, because the file bytes
// start only where the last path ends. The map's views point into bytes_, so bytes_ must stay
// unchanged for as long as they are used.
bool MemoryFiles::Parse(std::string archive, std::string& error) {
    bytes_ = std::move(archive);
    files_.clear();
    size_t at = 4;
    uint32_t count = 0;
    if (bytes_.compare(0, 4, "SWPK") != 0 || !Varint(bytes_, at, count)) {
        error = "not an asset archive (no SWPK header)";
        return false;
    }
    // Clearing the table here means a failed parse leaves no entries, even when earlier ones were
    // already added.
    auto fail = [&](uint32_t i, const std::string& path, const std::string& what) {
        error = "entry " + std::to_string(i) + (path.empty() ? "" : " (\"" + path + "\")") + " " + what;
        files_.clear();
        return false;
    };
    // This pass checks each size and finds where the paths begin; the later pass rereads them from
    // here without checking again.
    size_t sizesAt = at;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!Varint(bytes_, at, size)) return fail(i, "", "runs past the archive's end");
    }
    // The paths, once to find where the files begin and once to name them.
    std::string path;
    // `path` still holds the previous entry's path: after "/a/x.json", a shared count of 3 and the
    // rest "y.json" give "/a/y.json". The first entry must share 0.
    auto next = [&](uint32_t i) {
        uint32_t rest = 0;
        if (at >= bytes_.size()) return fail(i, "", "runs past the archive's end");
        const auto shared = static_cast<unsigned char>(bytes_[at++]);
        if (shared > path.size()) return fail(i, "", "shares more of its path than the entry before has");
        if (!Varint(bytes_, at, rest) || rest > bytes_.size() - at)
            return fail(i, "", "runs past the archive's end");
        path.resize(shared);
        path.append(bytes_, at, rest);
        at += rest;
        return true;
    };
    const size_t namesAt = at;
    for (uint32_t i = 0; i < count; ++i)
        if (!next(i)) return false;
    size_t filesAt = at;
    at = namesAt;
    // The first walk left the last path here, and the second must start from an empty one to
    // rebuild the same names.
    path.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        Varint(bytes_, sizesAt, size);
        next(i);
        // filesAt never passes the end, so the subtraction cannot wrap, whereas adding size to
        // filesAt could where size_t is 32 bits.
        if (size > bytes_.size() - filesAt) return fail(i, path, "runs past the archive's end");
        // When two entries normalize to the same path, the later one replaces the earlier.
        files_[Normal(path)] = std::string_view(bytes_).substr(filesAt, size);
        filesAt += size;
    }
    return true;
}

const std::string_view* MemoryFiles::Find(const std::string& path) const {
    auto it = files_.find(Normal(path));
    return it == files_.end() ? nullptr : &it->second;
}

bool MemoryFiles::HasFolder(const std::string& path) const {
    // The added slash keeps "/assets/Lev" from matching "/assets/Levels/L.json". Keys sharing a
    // prefix sort together, so checking the first key not below it is enough.
    const std::string prefix = Normal(path) + "/";
    auto it = files_.lower_bound(prefix);
    return it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

void InstallMemoryFiles(std::shared_ptr<const MemoryFiles> files) {
    Installed() = std::move(files);
}

bool ReadFile(const std::string& path, std::string& out) {
    if (const auto& mem = Installed()) {
        const std::string_view* f = mem->Find(path);
        if (f) out.assign(f->data(), f->size());
        return f != nullptr;
    }
#if SW_NO_DISK
    return false;
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
#endif
}

bool FileReadable(const std::string& path) {
    if (path.empty()) return false;
    if (const auto& mem = Installed()) return mem->Find(path) != nullptr;
#if SW_NO_DISK
    return false;
#else
    // A folder opens but does not read.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char c;
    // An empty file yields no byte but sets no error, so it still counts as readable.
    const bool ok = std::fread(&c, 1, 1, f) == 1 || !std::ferror(f);
    std::fclose(f);
    return ok;
#endif
}

bool FolderExists(const std::string& path) {
    if (const auto& mem = Installed()) return mem->HasFolder(path);
#if SW_NO_DISK
    return false;
#else
    // stat, not std::filesystem: a whole library for one question.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace sw
