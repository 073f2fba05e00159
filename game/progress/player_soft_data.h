// The player's owned and equipped items: the record PlayerData keeps under
// "PD" as JSON. Ids are indices into the shop catalogue's lists. A plain
// record: storing and publishing are PlayerData's business.
#pragma once
#include <string>
#include <vector>

class PlayerSoftData {
public:
    // Owns and wears skin 0 and trail 0.
    PlayerSoftData();

    bool SkinOwned(int idSkin) const;
    // Appends to the owned skins; false (and no change) when already owned.
    bool BuySkin(int idSkin);
    // Equips an owned skin; false (and no change) when not owned.
    bool SetCurrentSkin(int idSkin);
    int GetCurrentSkin() const { return currentSkin; }

    bool TrailOwned(int idTrail) const;
    bool BuyTrail(int idTrail);
    bool SetCurrentTrail(int idTrail);
    int GetCurrentTrail() const { return currentTrail; }

    const std::vector<int>& ListSkinsID() const { return listSkinsID; }
    void SetListSkinsID(std::vector<int> ids) { listSkinsID = std::move(ids); }
    const std::vector<int>& ListTrailsID() const { return listTrailsID; }
    void SetListTrailsID(std::vector<int> ids) { listTrailsID = std::move(ids); }

    // The stored form: {"listSkinsID":[..],"listTrailsID":[..],"currentSkin":n,"currentTrail":n},
    // members in this order, no whitespace.
    std::string ToJson() const;

    // Reads a stored text. Members that are absent or not of their type keep
    // the new-record value; problems lists them ("currentSkin: missing"), and
    // is empty when the whole text was a good record. A text that is not a
    // JSON object gives a new record and one problem.
    static PlayerSoftData FromJson(const std::string& text, std::vector<std::string>& problems);

    bool operator==(const PlayerSoftData&) const = default;

private:
    std::vector<int> listSkinsID;
    std::vector<int> listTrailsID;
    int currentSkin;
    int currentTrail;
};
