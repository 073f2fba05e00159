// Paths named by authored files (asset references): they must stay under the
// folder they are relative to, so a downloaded level cannot open other files.
#pragma once
#include <string>

namespace sw {

// False for an absolute path and for any ".." component.
bool StaysUnderRoot(const std::string& relativePath);

}  // namespace sw
