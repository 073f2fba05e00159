// The shop catalogue: the skins and trails that exist, with the price and the
// icon of each, authored in assets/ShopData.json:
//   {"DataSkins":  {"CostSkins":  [0, 500, ...], "IconSkins":  ["Sprites/Skins/Skin0", ...]},
//    "DataTrails": {"CostTrails": [0, 800, ...], "IconTrails": ["Sprites/Trails/Trail0", ...]}}
// The icon lists decide which items exist: item n is entry n, counted from 0,
// and these ids are what PlayerData keeps. Each price list has at least as many
// entries as its icon list; extra prices are never used. A price of 1 or more
// is in coins; 0 or less marks an item unlocked by a rewarded video.
// Skin 0 and trail 0 are what a new player owns. Read-only once loaded.
#pragma once
#include <memory>
#include <vector>

#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"

class ShopHardData : public sw::Asset {
public:
    struct DataSkin {
        std::vector<int> CostSkins;
        std::vector<std::shared_ptr<sw::Sprite>> IconSkins;  // every entry loaded, never null
    };
    struct DataTrail {
        std::vector<int> CostTrails;
        std::vector<std::shared_ptr<sw::Sprite>> IconTrails;
    };

    DataSkin DataSkins;
    DataTrail DataTrails;

    int SkinCount() const { return static_cast<int>(DataSkins.IconSkins.size()); }
    int TrailCount() const { return static_cast<int>(DataTrails.IconTrails.size()); }

    // Reads a catalogue and loads its icons; null with error.field ("DataSkins.IconSkins[3]")
    // and error.message set when a member is missing, mistyped or unknown, a price
    // list is shorter than its icon list, or an icon does not load.
    static std::shared_ptr<ShopHardData> FromJson(const sw::Json& json, sw::LoadError& error);
    // Makes Resources::Load<ShopHardData> read catalogues (and sprites, for the icons).
    static void RegisterAssetType();
};
