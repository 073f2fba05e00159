// The "PD" record of owned and equipped items: any stored text reads into a
// usable record (what is worn is owned), and that record survives a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/progress/player_soft_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> problems;
    PlayerSoftData record =
        PlayerSoftData::FromJson(std::string(reinterpret_cast<const char*>(data), size), problems);
    if (!record.SkinOwned(record.GetCurrentSkin()) && problems.empty()) std::abort();
    std::vector<std::string> again;
    const PlayerSoftData back = PlayerSoftData::FromJson(record.ToJson(), again);
    if (!again.empty() || back.ToJson() != record.ToJson()) std::abort();
    return 0;
}
