// Linked programs kept across runs as the driver's own binaries, so a later start
// skips compiling and linking them (the first compile alone wakes the driver's
// whole GLSL compiler). One file holds every program, keyed by what they were
// built from: the shader sources and the driver. A file that does not match, or
// that the driver refuses, is named in one line and the shaders are compiled as
// on a first run; the file is written anew once the first frame is on screen.
// The web has no such call: WebGL keeps its own cache.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/gl_api.h"

namespace sw::gl {

struct ProgramBinary {
    uint32_t format = 0;  // the driver's GL_PROGRAM_BINARY_FORMAT
    std::string bytes;
};

// The file (little-endian): "SWGLPROG", u32 version, u64 key, u32 count, then per
// program u32 format, u32 size and its bytes, then a u64 checksum of all before it.
std::string PackPrograms(uint64_t key, const std::vector<ProgramBinary>& programs);
// False with `error` saying what is wrong with `file` when it is not `count` programs
// made under `key`; `out` is then empty.
bool UnpackPrograms(std::string_view file, uint64_t key, size_t count, std::vector<ProgramBinary>& out,
                    std::string& error);
// A key over the parts, each one apart from the next ("ab", "c" is not "a", "bc").
uint64_t ProgramKey(const std::vector<std::string_view>& parts);

class ProgramCache {
public:
    using ProcAddress = void (*(*)(const char*))();  // glfwGetProcAddress's shape
    // Reads `path` for `count` programs built from `sources` by the current context's
    // driver. Off (Load always false, Save nothing) when the driver has no binary format,
    // `path` is empty or `procAddress` is null.
    void Open(const std::string& path, ProcAddress procAddress, const std::vector<std::string_view>& sources,
              size_t count);
    // Program `index` from the file into `program` (made, not linked): false when the
    // file has none or the driver refuses it (named by `name`), and the caller compiles it.
    bool Load(size_t index, GLuint program, const char* name);
    // Writes every program to the file unless all came from it. Needs them linked.
    void Save(const std::vector<GLuint>& programs);
    bool enabled() const { return load_ != nullptr; }

private:
    using LoadFn = void (*)(GLuint, GLenum, const void*, GLint);
    using GetFn = void (*)(GLuint, GLsizei, GLsizei*, GLenum*, void*);
    std::string path_;
    uint64_t key_ = 0;
    LoadFn load_ = nullptr;
    GetFn get_ = nullptr;
    std::vector<ProgramBinary> read_;  // until each is loaded
    bool stale_ = true;                // something was compiled: Save writes
};

}  // namespace sw::gl
