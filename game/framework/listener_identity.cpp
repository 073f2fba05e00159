// Sequential identity codes for event-bus listeners.
#include "game/framework/listener_identity.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/log.h"

namespace Tarn {

int32_t ListenerIdentity::Code(char kind, const void* a, std::size_t aSize, const void* b,
                               std::size_t bSize) {
    // The key is the raw bytes of the pair; member-function pointers have no padding on our ABIs.
    // Scanned: looked up only when a listener is added or removed, and grown by a few
    // codes a minute of play, it costs far less code as a list than as a hash map of strings.
    struct Entry {
        std::array<unsigned char, 1 + 2 * kMaxPartBytes> key;
        int32_t code;
    };
    static std::vector<Entry> codes;
    static int32_t next = -1;  // negative: codes chosen by hand are >= 0 and never meet these
    Entry entry{};
    entry.key[0] = static_cast<unsigned char>(kind);
    std::memcpy(&entry.key[1], a, aSize);
    std::memcpy(&entry.key[1 + kMaxPartBytes], b, bSize);
    for (const Entry& e : codes)
        if (std::memcmp(e.key.data(), entry.key.data(), entry.key.size()) == 0) return e.code;
    if (next == std::numeric_limits<int32_t>::min()) {
        // Two listeners sharing a code would silently replace each other: never hand one out twice.
        sw::Log::Error("[EventDispatcher] Out of listener identity codes after {0} listeners",
                       -static_cast<int64_t>(next));
        std::abort();
    }
    entry.code = next;
    codes.push_back(entry);
    return next--;
}

}  // namespace Tarn
