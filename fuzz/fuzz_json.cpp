// Any bytes through the JSON reader: a value or a placed error, never a crash;
// and a value writes text that reads back to the same value and the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/io/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sw::JsonParseError error;
    const sw::Json doc = sw::Json::parse(text, &error);
    if (doc.is_discarded()) {
        if (error.byte == 0 || error.byte > size + 1 || error.message.empty()) std::abort();
        return 0;
    }
    for (int indent : {-1, 2}) {
        const std::string out = doc.dump(indent);
        const sw::Json back = sw::Json::parse(out);
        if (back.is_discarded() || back.dump(indent) != out) std::abort();
    }
    return 0;
}
