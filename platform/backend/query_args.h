// The web page's query string as the shared flags. Plain text in, flags out:
// no browser needed, so it is tested and fuzzed natively.
#pragma once
#include <string>
#include <vector>

namespace sw {

// One "name=value" a line, as the page hands it over: ?level=3&data=e2e gives
// {"--level=3", "--data=e2e"}; ?help gives "--help=". Each pair is one flag with
// its value inline, so an empty or missing value is that flag's own error and
// never takes the next pair as its value.
std::vector<std::string> QueryArgs(const std::string& query);

}  // namespace sw
