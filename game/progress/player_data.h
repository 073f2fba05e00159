// The player's progress and settings between runs, over the preference store.
// Six values are read and written on every access, one key each; the owned and
// equipped items are one PlayerSoftData record, kept in memory and stored as
// JSON under "PD" at every change. Nothing needs saving at pause or exit.
// Static only; main thread only.
#pragma once
#include <optional>
#include <string>

#include "game/progress/player_soft_data.h"

// a + b, clamped to the int range instead of overflowing.
int SaturatingAdd(int a, int b);

class PlayerData {
public:
    PlayerData() = delete;

    // Preference keys.
    static inline const std::string coin = "Coin";
    static inline const std::string levelUnlock = "levelUnlock";
    static inline const std::string percentGift = "percentGift";
    static inline const std::string isSound = "isSound";
    static inline const std::string countMaybeLater = "countMaybeLater";
    static inline const std::string hasRateUs = "hasRateUs";
    static inline const std::string playerDataKey = "PD";
    static inline const std::string pendingReward = "pendingReward";
    // Where an unreadable "PD" text is kept ("PD.corrupt", then "PD.corrupt.2", ...).
    static inline const std::string corruptKey = "PD.corrupt";

    // The level to play next; 0 on a fresh install.
    static int LevelUnlock();
    static void SetLevelUnlock(int value);
    // The coin balance; 0 on a fresh install. Every write publishes CoinChange
    // with the new balance, also when unchanged. Any int is stored as given.
    static int Coin();
    static void SetCoin(int value);
    // Coin = Coin + delta, clamped to the int range. Use this for earnings and prices.
    static void AddCoin(int delta);
    // Publishes CoinChange with the stored balance, for coins stored earlier
    // whose arrival is shown later.
    static void PublishCoin();
    // A won level's reward, stored with the win so that leaving the result panel
    // any way (a quit, a kill) cannot lose it; 0 when none is owed.
    static int PendingReward();
    // The level counted won, its reward owed and the gift bar moved on by
    // `giftStep`, in one write.
    static void WinLevel(int reward, float giftStep);
    // Coin + amount with the owed reward cleared, in one write; publishes nothing.
    static void CollectReward(int amount);
    // Pays a reward still owed from an earlier run, once.
    static void CollectPendingReward();
    // The gift bar's filling, from 0 upwards.
    static float PercentGift();
    static void SetPercentGift(float value);
    // Sound on (the default); stored inverted: 0 on, 1 off.
    static bool IsSound();
    static void SetIsSound(bool value);
    // How often the rate prompt was put off.
    static int CountMaybeLater();
    static void SetCountMaybeLater(int value);
    // The rate prompt is done with; stored 1 or 0.
    static bool HasRateUs();
    static void SetHasRateUs(bool value);

    // Replaces the record with the one stored under "PD" (a new record when
    // absent), and logs the text read as one information line. A text that is
    // not a readable record, or lacks members, gives a new record or keeps its
    // readable members; a warning names what was wrong, and the text is copied
    // under corruptKey so that the next save cannot lose it.
    static void LoadPlayerData();
    static void SavePlayerData();

    // Record operations. Each change is stored at once; SetCurrent* also
    // publishes ChangeSkin / ChangeTrail (also when the item was already worn).
    // Used before LoadPlayerData, they load the record first.
    static bool HasSkin(int idSkin);
    // False when owned already. Neither equips nor charges.
    static bool BuySkin(int idSkin);
    // False when not owned.
    static bool SetCurrentSkin(int idSkin);
    static int GetCurrentSkin();
    static bool HasTrail(int idTrail);
    static bool BuyTrail(int idTrail);
    static bool SetCurrentTrail(int idTrail);
    static int GetCurrentTrail();

private:
    static PlayerSoftData& Record();
    static void KeepUnreadable(const std::string& text);
    // Empty until LoadPlayerData.
    static inline std::optional<PlayerSoftData> playerSoftData;
};
