// Reading the shop catalogue.
#include "game/progress/shop_hard_data.h"

#include <limits>
#include <string>

namespace {

using Json = sw::Json;

// Turns the catalogue's JSON into price and icon lists and refuses the whole catalogue at the
// first fault. FromJson checks the top-level names, then has ReadList fill the skins and the
// trails in turn. Each failure goes through Fail, which records the field and the reason and
// returns false, so a check can report and leave in one statement. The sprites are loaded during
// the read, so a catalogue that is returned has its icons in place.
bool Fail(sw::LoadError& error, std::string field, std::string message) {
    error.field = std::move(field);
    error.message = std::move(message);
    return false;
}

bool IsInt32(const Json& v) {
    // The unsigned case goes first because such a value also counts as an integer, and reading a
    // very large one as int64_t would change it.
    if (v.is_number_unsigned())
        return v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
    }
    return false;
}

// Stands for "no index". No element can have this position, so index 0 still prints as [0].
constexpr size_t kWhole = std::numeric_limits<size_t>::max();

// "list.member", or "list.member[i]" for an element: the field an error names, built in one place.
std::string FieldName(const std::string& list, const std::string& member, size_t index = kWhole) {
    // For example, DataSkins, IconSkins and 3 give "DataSkins.IconSkins[3]"; without an index the
    // result is "DataSkins.IconSkins".
    std::string out = list;
    out += '.';
    out += member;
    if (index != kWhole) {
        out += '[';
        out += std::to_string(index);
        out += ']';
    }
    return out;
}

// One of DataSkins / DataTrails: {costName: [int...], iconName: [path...]}.
bool ReadList(const Json& doc, const std::string& listName, const std::string& costName,
              const std::string& iconName, std::vector<int>& costs,
              std::vector<std::shared_ptr<sw::Sprite>>& icons, sw::LoadError& error) {
    auto it = doc.find(listName);
    if (it == doc.end()) return Fail(error, listName, "missing");
    if (!it->is_object()) return Fail(error, listName, "expected an object");
    // Unknown names are looked for before missing ones, so a misspelt member is reported under the
    // name the author typed, not as the absence of the right one.
    for (const auto& [key, value] : it->items()) {
        (void)value;
        if (key != costName && key != iconName)
            return Fail(error, FieldName(listName, key),
                        "unknown member (expected " + costName + ", " + iconName + ")");
    }
    auto cost = it->find(costName);
    if (cost == it->end()) return Fail(error, FieldName(listName, costName), "missing");
    if (!cost->is_array()) return Fail(error, FieldName(listName, costName), "expected an array of prices");
    for (size_t i = 0; i < cost->size(); ++i) {
        if (!IsInt32((*cost)[i]))
            return Fail(error, FieldName(listName, costName, i), "expected a 32-bit integer");
        // Prices are appended in file order, which keeps price n beside icon n.
        costs.push_back((*cost)[i].get<int>());
    }
    auto icon = it->find(iconName);
    if (icon == it->end()) return Fail(error, FieldName(listName, iconName), "missing");
    if (!icon->is_array())
        return Fail(error, FieldName(listName, iconName), "expected an array of sprite paths");
    for (size_t i = 0; i < icon->size(); ++i) {
        if (!(*icon)[i].is_string())
            return Fail(error, FieldName(listName, iconName, i), "expected a sprite path");
        const std::string& path = (*icon)[i].get_ref<const std::string&>();
        auto sprite = sw::Resources::Load<sw::Sprite>(path);
        if (!sprite) {
            // Read straight after the failed load, before another load can replace it. It may be
            // null, and then the message names only the path.
            const sw::LoadError* cause = sw::Resources::LastError();
            std::string message = "the sprite \"" + path + "\" does not load";
            if (cause) message += ": " + cause->ToString();
            return Fail(error, FieldName(listName, iconName, i), std::move(message));
        }
        icons.push_back(std::move(sprite));
    }
    // Each icon needs a price at its own index: 3 prices for 4 icons fail, while 5 prices for 4
    // icons pass.
    if (costs.size() < icons.size())
        return Fail(error, FieldName(listName, costName),
                    std::to_string(costs.size()) + " prices for " + std::to_string(icons.size()) + " icons");
    return true;
}

}  // namespace

std::shared_ptr<ShopHardData> ShopHardData::FromJson(const Json& json, sw::LoadError& error) {
    if (!json.is_object()) {
        Fail(error, "", "the catalogue is a JSON object");
        return nullptr;
    }
    for (const auto& [key, value] : json.items()) {
        (void)value;
        if (key != "DataSkins" && key != "DataTrails") {
            Fail(error, key, "unknown member (expected DataSkins, DataTrails)");
            return nullptr;
        }
    }
    auto data = std::make_shared<ShopHardData>();
    // The || stops at the first list that fails, so error keeps that list's fault and the
    // half-filled catalogue is dropped with data.
    if (!ReadList(json, "DataSkins", "CostSkins", "IconSkins", data->DataSkins.CostSkins,
                  data->DataSkins.IconSkins, error) ||
        !ReadList(json, "DataTrails", "CostTrails", "IconTrails", data->DataTrails.CostTrails,
                  data->DataTrails.IconTrails, error))
        return nullptr;
    return data;
}

void ShopHardData::RegisterAssetType() {
    // Outside the once-only guard below, so this runs at every call.
    sw::Sprite::RegisterAssetType();
    // Once: registering again would drop the loader's cached catalogue.
    static bool registered = false;
    if (registered) return;
    registered = true;
    sw::Resources::RegisterAssetType<ShopHardData>(
        [](const Json& json, sw::LoadError& error) -> std::shared_ptr<sw::Asset> {
            return FromJson(json, error);
        });
}
