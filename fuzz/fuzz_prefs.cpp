// The preference file: whatever it holds, reading it never crashes, and a table
// that reads comes back the same after writing it out again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"

namespace {

bool Same(const sw::PrefValue& a, const sw::PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* f = std::get_if<float>(&a)) {
        const float g = std::get<float>(b);
        return (std::isnan(*f) && std::isnan(g)) || std::memcmp(f, &g, sizeof g) == 0;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sw::Log::SetStderr(false);
    std::map<std::string, sw::PrefValue> table;
    if (!sw::DecodePrefsTable(std::string(reinterpret_cast<const char*>(data), size), table).empty())
        return 0;
    std::map<std::string, sw::PrefValue> again;
    if (!sw::DecodePrefsTable(sw::EncodePrefsTable(table, "fuzz"), again).empty()) std::abort();
    if (again.size() != table.size()) std::abort();
    for (const auto& [key, value] : table)
        if (!again.count(key) || !Same(value, again.at(key))) std::abort();
    return 0;
}
