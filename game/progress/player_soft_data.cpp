// Owned and equipped items, and their JSON form.
#include "game/progress/player_soft_data.h"

#include <algorithm>
#include <limits>

#include "engine/io/json.h"
#include "engine/io/json_depth.h"

namespace {

// Holds the record of owned skins and trails and the one of each that is worn, and turns it into
// JSON and back. Buying and equipping go through shared helpers that work on whichever list they
// are given. Reading starts from a new-player record and overwrites a member only after its stored
// value has passed its checks, so one bad member does not cost the others. A last step adds the
// worn item to its list if it is absent.
bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Skins and trails follow the same two rules: an item is bought once, and only an owned one is worn.
bool Acquire(std::vector<int>& owned, int id) {
    if (Contains(owned, id)) return false;
    owned.push_back(id);
    return true;
}

bool Equip(const std::vector<int>& owned, int& current, int id) {
    // The refusal comes before the write, so a failed equip leaves the worn id as it was.
    if (!Contains(owned, id)) return false;
    current = id;
    return true;
}

bool IsInt32(const sw::Json& v) {
    // Unsigned is tested first because an unsigned value also counts as an integer, and one above
    // the int64 range would change when read as int64_t. So 2147483647 passes, 2147483648 fails,
    // and 1.0 fails because it is stored as a float.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    }
    return false;
}

// True and the value, or false with the reason in problems.
bool ReadInt(const sw::Json& doc, const char* name, int& out, std::vector<std::string>& problems) {
    auto it = doc.find(name);
    if (it == doc.end()) {
        problems.push_back(std::string(name) + ": missing");
        return false;
    }
    if (!IsInt32(*it)) {
        problems.push_back(std::string(name) + ": expected a 32-bit integer");
        return false;
    }
    out = it->get<int>();
    return true;
}

bool ReadIds(const sw::Json& doc, const char* name, std::vector<int>& out,
             std::vector<std::string>& problems) {
    auto it = doc.find(name);
    if (it == doc.end()) {
        problems.push_back(std::string(name) + ": missing");
        return false;
    }
    // The whole array is checked before out is touched, so [1, "x"] leaves the caller's list
    // intact. An empty array passes and gives an empty list.
    if (!it->is_array() || !std::all_of(it->begin(), it->end(), IsInt32)) {
        problems.push_back(std::string(name) + ": expected an array of 32-bit integers");
        return false;
    }
    out.clear();
    for (const auto& v : *it) out.push_back(v.get<int>());
    return true;
}

}  // namespace

PlayerSoftData::PlayerSoftData() : currentSkin(0), currentTrail(0) {
    // Filled in the body because the lists are declared before the ids: in the initialiser list
    // they would be built first and read ids not yet set.
    listSkinsID = {currentSkin};
    listTrailsID = {currentTrail};
}

bool PlayerSoftData::SkinOwned(int idSkin) const {
    return Contains(listSkinsID, idSkin);
}

bool PlayerSoftData::BuySkin(int idSkin) {
    return Acquire(listSkinsID, idSkin);
}

bool PlayerSoftData::SetCurrentSkin(int idSkin) {
    return Equip(listSkinsID, currentSkin, idSkin);
}

bool PlayerSoftData::TrailOwned(int idTrail) const {
    return Contains(listTrailsID, idTrail);
}

bool PlayerSoftData::BuyTrail(int idTrail) {
    return Acquire(listTrailsID, idTrail);
}

bool PlayerSoftData::SetCurrentTrail(int idTrail) {
    return Equip(listTrailsID, currentTrail, idTrail);
}

std::string PlayerSoftData::ToJson() const {
    sw::Json doc;
    doc["listSkinsID"] = listSkinsID;
    doc["listTrailsID"] = listTrailsID;
    doc["currentSkin"] = currentSkin;
    doc["currentTrail"] = currentTrail;
    return doc.dump();
}

PlayerSoftData PlayerSoftData::FromJson(const std::string& text, std::vector<std::string>& problems) {
    PlayerSoftData record;
    // Nesting is checked on the raw text, before a document is built from it.
    if (std::string deep = sw::JsonNestingProblem(text); !deep.empty()) {
        problems.push_back(deep);
        return record;
    }
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    const auto doc = sw::Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        problems.push_back(doc.is_discarded() ? "not JSON" : "not a JSON object");
        return record;
    }
    const bool skins = ReadIds(doc, "listSkinsID", record.listSkinsID, problems);
    const bool trails = ReadIds(doc, "listTrailsID", record.listTrailsID, problems);
    ReadInt(doc, "currentSkin", record.currentSkin, problems);
    ReadInt(doc, "currentTrail", record.currentTrail, problems);
    // What is worn is owned, so the equipped item stays usable (a lost list, or a list without it).
    if (!record.SkinOwned(record.currentSkin)) {
        // Reported only when the list itself was read; otherwise its own problem is already
        // listed. With list [0,2] and current 5, the result is [0,2,5] and one problem; with the
        // list missing and current 3, it is [0,3] and only the "missing" entry.
        if (skins)
            problems.push_back("currentSkin: " + std::to_string(record.currentSkin) +
                               " is not among the owned skins");
        record.listSkinsID.push_back(record.currentSkin);
    }
    if (!record.TrailOwned(record.currentTrail)) {
        if (trails)
            problems.push_back("currentTrail: " + std::to_string(record.currentTrail) +
                               " is not among the owned trails");
        record.listTrailsID.push_back(record.currentTrail);
    }
    return record;
}
