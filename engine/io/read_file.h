// Whole-file reads through stdio: no streams, so the web game links none.
#pragma once
#include <string>

namespace sw {

// The file's bytes into `out`; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& out);

// Whether `path` opens for reading (an empty path does not).
bool FileReadable(const std::string& path);

}  // namespace sw
