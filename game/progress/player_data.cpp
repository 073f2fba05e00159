// Player progress over the preference store.
#include "game/progress/player_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "game/framework/event_dispatcher.h"

using sw::PreferenceStore;

// Keeps progress as typed values in the preference store, plus one in-memory record of items that
// is written back whole after each successful change. Reads of the level and the gift bar also
// repair: an impossible value is copied to a ".corrupt" key, reset to zero and logged. A win first
// stores the reward as owed; collecting it later moves it into the coins and removes the debt in
// one batch. Item calls go through Record, which loads the record on first use.
int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Two ints overflow only when they share a sign, so the sign of b alone tells which end was
    // passed: max + 1 gives max, min + -1 gives min.
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

int PlayerData::LevelUnlock() {
    const int level = PreferenceStore::GetInt(levelUnlock, 0);
    if (level >= 0) return level;
    // No template has a negative number: every start would fail to spawn a board.
    const std::string aside = levelUnlock + ".corrupt";
    // Only the first bad value is kept; a later one does not overwrite it.
    if (!PreferenceStore::HasKey(aside)) PreferenceStore::SetInt(aside, level);
    // Resetting the key makes the next read take the normal path, so the warning is not repeated
    // on every access.
    PreferenceStore::SetInt(levelUnlock, 0);
    sw::Log::Warning(
        "[PlayerData] The saved \"{0}\" is {1}, below 0; playing from level 0. The value is kept under "
        "\"{2}\".",
        levelUnlock, level, aside);
    return 0;
}
void PlayerData::SetLevelUnlock(int value) {
    PreferenceStore::SetInt(levelUnlock, value);
}

int PlayerData::Coin() {
    return PreferenceStore::GetInt(coin, 0);
}
void PlayerData::SetCoin(int value) {
    // Stored before the event goes out, so a listener that calls Coin() reads the new balance.
    PreferenceStore::SetInt(coin, value);
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::CoinChange{value});
}
void PlayerData::AddCoin(int delta) {
    SetCoin(SaturatingAdd(Coin(), delta));
}
void PlayerData::PublishCoin() {
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::CoinChange{Coin()});
}

int PlayerData::PendingReward() {
    // A missing key and a negative reward both read as 0, so paying out never takes coins away.
    return std::max(0, PreferenceStore::GetInt(pendingReward, 0));
}

void PlayerData::WinLevel(int reward, float giftStep) {
    const float gift = PercentGift() + giftStep;  // read first: a corrupt bar is set aside in its own write
    PreferenceStore::Batch batch;
    // From level 4 with the bar at 0.25 and a step of 0.25, the batch holds level 5, the reward
    // and a bar of 0.5. The reward replaces any amount still stored there; it is not added to it.
    SetLevelUnlock(SaturatingAdd(LevelUnlock(), 1));
    PreferenceStore::SetInt(pendingReward, reward);
    SetPercentGift(gift);
}

void PlayerData::CollectReward(int amount) {
    PreferenceStore::Batch batch;
    // Writes the key directly instead of through SetCoin, which would publish CoinChange; the
    // caller calls PublishCoin when the coins should show.
    PreferenceStore::SetInt(coin, SaturatingAdd(Coin(), amount));
    // Removing the key, in the same batch as the payment, is what stops CollectPendingReward from
    // paying the reward again.
    PreferenceStore::DeleteKey(pendingReward);
}

void PlayerData::CollectPendingReward() {
    // Tests for the key, not the amount, so a stored reward of 0 is cleared as well.
    if (!PreferenceStore::HasKey(pendingReward)) return;
    const int owed = PendingReward();
    sw::Log::Info("[PlayerData] Paying the {0} coins of the level won before the last quit", owed);
    CollectReward(owed);
    PublishCoin();
}

float PlayerData::PercentGift() {
    const float value = PreferenceStore::GetFloat(percentGift, 0.0f);
    // The finite test also turns away infinities. There is no upper limit here: a bar of 1.25 is
    // returned as it is.
    if (std::isfinite(value) && value >= 0) return value;
    // NaN never reaches 1, so the gift would never open again; a negative bar takes extra wins.
    const std::string aside = percentGift + ".corrupt";
    if (!PreferenceStore::HasKey(aside)) PreferenceStore::SetFloat(aside, value);
    PreferenceStore::SetFloat(percentGift, 0.0f);
    sw::Log::Warning(
        "[PlayerData] The saved \"{0}\" is {1}, not a filling from 0 up; starting the bar empty. "
        "The value is kept under \"{2}\".",
        percentGift, sw::FormatFixed(value, 6), aside);
    return 0.0f;
}
void PlayerData::SetPercentGift(float value) {
    PreferenceStore::SetFloat(percentGift, value);
}

bool PlayerData::IsSound() {
    // A missing key reads as 0, which is why sound starts on; any other number means off.
    return PreferenceStore::GetInt(isSound, 0) == 0;
}
void PlayerData::SetIsSound(bool value) {
    PreferenceStore::SetInt(isSound, value ? 0 : 1);
}

int PlayerData::CountMaybeLater() {
    return PreferenceStore::GetInt(countMaybeLater, 0);
}
void PlayerData::SetCountMaybeLater(int value) {
    PreferenceStore::SetInt(countMaybeLater, value);
}

bool PlayerData::HasRateUs() {
    return PreferenceStore::GetInt(hasRateUs, 0) != 0;
}
void PlayerData::SetHasRateUs(bool value) {
    PreferenceStore::SetInt(hasRateUs, value ? 1 : 0);
}

void PlayerData::LoadPlayerData() {
    const std::string text = PreferenceStore::GetString(playerDataKey, "");
    if (text.empty()) {
        playerSoftData.emplace();
    } else {
        std::vector<std::string> problems;
        // The result is kept even when problems were found, so the readable members survive. The
        // stored text stays as it was until the next save.
        playerSoftData = PlayerSoftData::FromJson(text, problems);
        if (!problems.empty()) {
            std::string what;
            for (const auto& p : problems) what += (what.empty() ? "" : "; ") + p;
            sw::Log::Warning(
                "[PlayerData] The saved record under \"{0}\" is unreadable ({1}); "
                "starting with the readable members, the rest as new. The text is kept under \"{2}\".",
                playerDataKey, what, corruptKey);
            KeepUnreadable(text);
        }
    }
    sw::Log::Info("{0}", text);
}

// One copy per distinct text: loading the same bad text again adds nothing, a
// different one goes to the next free key rather than over an earlier copy.
void PlayerData::KeepUnreadable(const std::string& text) {
    // Ends at the first free key or at an equal copy: with two other texts kept already, a third
    // goes under "PD.corrupt.3".
    for (int n = 1;; ++n) {
        const std::string key = n == 1 ? corruptKey : corruptKey + "." + std::to_string(n);
        if (!PreferenceStore::HasKey(key)) {
            PreferenceStore::SetString(key, text);
            return;
        }
        if (PreferenceStore::GetString(key, "") == text) return;
    }
}

void PlayerData::SavePlayerData() {
    // Going through Record means a save before any load writes back the stored record, not an
    // empty one.
    PreferenceStore::SetString(playerDataKey, Record().ToJson());
}

PlayerSoftData& PlayerData::Record() {
    // LoadPlayerData fills the optional on both of its paths, so the dereference below always has
    // a value.
    if (!playerSoftData) LoadPlayerData();
    return *playerSoftData;
}

bool PlayerData::HasSkin(int idSkin) {
    return Record().SkinOwned(idSkin);
}

bool PlayerData::BuySkin(int idSkin) {
    // A refused purchase returns before the save, so nothing is written.
    if (!Record().BuySkin(idSkin)) return false;
    SavePlayerData();
    return true;
}

bool PlayerData::SetCurrentSkin(int idSkin) {
    if (!Record().SetCurrentSkin(idSkin)) return false;
    SavePlayerData();
    // Sent after the record is changed and saved, so a listener asking GetCurrentSkin gets the new
    // item; a refused change sends nothing.
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::ChangeSkin{idSkin});
    return true;
}

int PlayerData::GetCurrentSkin() {
    return Record().GetCurrentSkin();
}

bool PlayerData::HasTrail(int idTrail) {
    return Record().TrailOwned(idTrail);
}

bool PlayerData::BuyTrail(int idTrail) {
    if (!Record().BuyTrail(idTrail)) return false;
    SavePlayerData();
    return true;
}

bool PlayerData::SetCurrentTrail(int idTrail) {
    if (!Record().SetCurrentTrail(idTrail)) return false;
    SavePlayerData();
    Tarn::EventDispatcher::Instance()->Dispatch(EventKey::ChangeTrail{idTrail});
    return true;
}

int PlayerData::GetCurrentTrail() {
    return Record().GetCurrentTrail();
}
