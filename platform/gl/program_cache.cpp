// The program cache's file and the driver's binary calls (program_cache.h).
#include "platform/gl/program_cache.h"

#include <cstring>

#include "engine/core/print_line.h"
#include "engine/io/file_ops.h"
#include "engine/io/read_file.h"

namespace sw::gl {
namespace {

// Keeps linked shader programs between runs in one file: magic, version, key and program count,
// then the format, size and bytes of each program, then a checksum of all that precedes it. Open
// finds out whether the driver can do this, computes the key and reads the file into read_; Load
// then offers a stored binary to the driver once, and Save writes a new file if stale_ is set. The
// index given to Load must match the program's place in the list given to Save.
constexpr char kMagic[8] = {'S', 'W', 'G', 'L', 'P', 'R', 'O', 'G'};
constexpr uint32_t kVersion = 1;
// The same numbers for OES_get_program_binary, ARB_get_program_binary and GLES 3.
constexpr GLenum kBinaryLength = 0x8741;
constexpr GLenum kBinaryFormatCount = 0x87FE;

// The hash so far goes in and the new one comes out, so calls chain: hashing one text and then
// another equals hashing the two joined.
uint64_t Fnv(uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}
constexpr uint64_t kFnvStart = 1469598103934665603ull;

template <typename T>
void Put(std::string& out, T v) {
    // The lowest byte goes first on any machine: a 32-bit 1 becomes 01 00 00 00.
    for (size_t i = 0; i < sizeof v; ++i)
        out.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xff));
}

// Reads little-endian fields off the front of the file, refusing to run past its end.
struct Reader {
    std::string_view rest;
    template <typename T>
    bool Take(T& v) {
        if (rest.size() < sizeof v) return false;
        uint64_t x = 0;
        for (size_t i = 0; i < sizeof v; ++i)
            x |= static_cast<uint64_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
        v = static_cast<T>(x);
        rest.remove_prefix(sizeof v);
        return true;
    }
    bool Take(size_t n, std::string& out) {
        if (rest.size() < n) return false;
        out.assign(rest.substr(0, n));
        rest.remove_prefix(n);
        return true;
    }
};

std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// Bounded: a lost context may keep reporting itself.
void ClearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

uint64_t ProgramKey(const std::vector<std::string_view>& parts) {
    uint64_t h = kFnvStart;
    for (std::string_view part : parts) {
        // The length is hashed before the text, so that the parts "ab", "c" and "a", "bc" do not
        // feed the hash the same bytes.
        std::string size;
        Put(size, static_cast<uint64_t>(part.size()));
        h = Fnv(Fnv(h, size), part);
    }
    return h;
}

std::string PackPrograms(uint64_t key, const std::vector<ProgramBinary>& programs) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, kVersion);
    Put(out, key);
    Put(out, static_cast<uint32_t>(programs.size()));
    for (const ProgramBinary& p : programs) {
        Put(out, p.format);
        Put(out, static_cast<uint32_t>(p.bytes.size()));
        out += p.bytes;
    }
    // The sum is computed before Put appends it, so it covers everything written so far and not
    // itself.
    Put(out, Fnv(kFnvStart, out));
    return out;
}

bool UnpackPrograms(std::string_view file, uint64_t key, size_t count, std::vector<ProgramBinary>& out,
                    std::string& error) {
    out.clear();
    constexpr size_t kHead = sizeof kMagic + 4 + 8 + 4;
    if (file.size() < sizeof kMagic || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a program cache";
        return false;
    }
    // The head takes 24 bytes and the checksum 8, so no valid file is shorter than 32. Past this
    // check the three Takes below cannot run out of bytes, and their results go untested.
    if (file.size() < kHead + 8) {
        error = "truncated";
        return false;
    }
    Reader r{file.substr(sizeof kMagic)};
    uint32_t version = 0, n = 0;
    uint64_t fileKey = 0;
    r.Take(version);
    r.Take(fileKey);
    r.Take(n);
    if (version != kVersion || fileKey != key) {
        error = "made by another driver or for other shaders";
        return false;
    }
    if (n != count) {
        error = "holds " + std::to_string(n) + " programs, not " + std::to_string(count);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        ProgramBinary p;
        uint32_t size = 0;
        // The size comes from the file, and Take compares it with what is left before copying, so
        // a damaged size ends here and not in a huge allocation.
        if (!r.Take(p.format) || !r.Take(size) || !r.Take(size, p.bytes)) {
            error = "truncated in program " + std::to_string(i);
            out.clear();
            return false;
        }
        out.push_back(std::move(p));
    }
    // The bytes consumed so far are the ones the checksum covers: a 32-byte file with no programs
    // has 8 left, so body is 24.
    const size_t body = file.size() - r.rest.size();
    uint64_t sum = 0;
    if (r.rest.size() != sizeof sum) {
        error = r.rest.size() < sizeof sum ? "truncated" : "longer than its programs";
        out.clear();
        return false;
    }
    r.Take(sum);
    if (sum != Fnv(kFnvStart, file.substr(0, body))) {
        error = "damaged (its checksum differs)";
        out.clear();
        return false;
    }
    return true;
}

void ProgramCache::Open(const std::string& path, ProcAddress procAddress,
                        const std::vector<std::string_view>& sources, size_t count) {
    if (path.empty() || !procAddress) return;
    GLint formats = 0;
    // An error left over from earlier calls would otherwise be taken for this query's.
    ClearErrors();
    glGetIntegerv(kBinaryFormatCount, &formats);
    // A context without the calls says so by an error, which must not linger.
    if (glGetError() != GL_NO_ERROR || formats <= 0) return;
    const bool oes = GlString(GL_EXTENSIONS).find("GL_OES_get_program_binary") != std::string::npos;
    load_ = reinterpret_cast<LoadFn>(procAddress(oes ? "glProgramBinaryOES" : "glProgramBinary"));
    get_ = reinterpret_cast<GetFn>(procAddress(oes ? "glGetProgramBinaryOES" : "glGetProgramBinary"));
    if (!load_ || !get_) {
        // Load and Save test only load_, so clearing it turns both off when just one of the two
        // calls was found.
        load_ = nullptr;
        return;
    }
    path_ = path;
    // A driver update changes what its binaries mean: its strings are part of the key.
    const std::string vendor = GlString(GL_VENDOR), renderer = GlString(GL_RENDERER),
                      version = GlString(GL_VERSION);
    // These are views into the three strings above, which must live until the key is computed. The
    // shader sources join them, so an edited shader no longer matches the old file.
    std::vector<std::string_view> parts = {vendor, renderer, version};
    parts.insert(parts.end(), sources.begin(), sources.end());
    key_ = ProgramKey(parts);
    std::string file, error;
    if (!ReadFile(path_, file)) return;  // a first run: nothing kept yet
    if (UnpackPrograms(file, key_, count, read_, error)) {
        stale_ = false;
        return;
    }
    PrintLine(stderr, {"renderer: ", path_, ": ", error, "; compiling the shaders"});
}

bool ProgramCache::Load(size_t index, GLuint program, const char* name) {
    if (!load_ || index >= read_.size() || read_[index].bytes.empty()) return false;
    const ProgramBinary& p = read_[index];
    load_(program, p.format, p.bytes.data(), static_cast<GLint>(p.bytes.size()));
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // Done with, whatever the driver said: the bytes are not needed twice.
    read_[index] = {};
    if (ok) return true;
    ClearErrors();
    if (!stale_)
        PrintLine(stderr, {"renderer: ", path_, ": the driver refused its ", name, " program; compiling it"});
    // One refusal marks the whole file, so Save rewrites all the programs, and it also keeps the
    // message above from appearing again for the next refusal.
    stale_ = true;
    return false;
}

void ProgramCache::Save(const std::vector<GLuint>& programs) {
    if (!load_ || !stale_) return;
    std::vector<ProgramBinary> binaries(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        GLint size = 0;
        glGetProgramiv(programs[i], kBinaryLength, &size);
        // Leaving here keeps any old file as it was. A file with some programs left out would be
        // useless, since UnpackPrograms insists on the full count.
        if (size <= 0) return;  // this driver keeps none for it: nothing worth a file
        binaries[i].bytes.resize(static_cast<size_t>(size));
        GLsizei written = 0;
        GLenum format = 0;
        get_(programs[i], size, &written, &format, binaries[i].bytes.data());
        if (written <= 0) return;
        // The driver may write fewer bytes than the length it announced, so the tail is cut off.
        binaries[i].bytes.resize(static_cast<size_t>(written));
        binaries[i].format = format;
    }
    std::string error;
    if (!WriteFileAtomic(path_, PackPrograms(key_, binaries), error))
        PrintLine(stderr, {"renderer: shaders not kept for the next start: ", error});
    // Cleared even when the write failed, so another Save does not try and complain again.
    stale_ = false;
}

}  // namespace sw::gl
