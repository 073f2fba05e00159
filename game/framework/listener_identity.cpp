// Sequential identity codes for event-bus listeners.
#include "game/framework/listener_identity.h"

#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "engine/core/log.h"

namespace Tarn {

int32_t ListenerIdentity::Code(char kind, const void* a, std::size_t aSize, const void* b,
                               std::size_t bSize) {
    // The key is the raw bytes of the pair; member-function pointers have no padding on our ABIs.
    static std::unordered_map<std::string, int32_t> codes;
    static int32_t next = -1;  // negative: codes chosen by hand are >= 0 and never meet these
    std::string key(1, kind);
    key.append(static_cast<const char*>(a), aSize);
    key.append(static_cast<const char*>(b), bSize);
    if (auto it = codes.find(key); it != codes.end()) return it->second;
    if (next == std::numeric_limits<int32_t>::min()) {
        // Two listeners sharing a code would silently replace each other: never hand one out twice.
        sw::Log::Error("[EventDispatcher] Out of listener identity codes after {0} listeners",
                       -static_cast<int64_t>(next));
        std::abort();
    }
    codes.emplace(std::move(key), next);
    return next--;
}

}  // namespace Tarn
