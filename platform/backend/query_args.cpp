// The page's query string as flags.
#include "platform/backend/query_args.h"

namespace sw {

// Makes one flag of each non-empty line, adding "=" to a bare name so that ParseStartOptions finds
// an inline value and leaves the next argument alone.
std::vector<std::string> QueryArgs(const std::string& query) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('\n', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) continue;
        args.push_back("--" + (pair.find('=') == std::string::npos ? pair + "=" : pair));
    }
    return args;
}

}  // namespace sw
