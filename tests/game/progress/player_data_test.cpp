// The player data store: defaults, stored forms, events, the record's JSON,
// and what happens to an unreadable saved record.
#include "game/progress/player_data.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "tests/game/progress/progress_fixture.h"

namespace {

using sw::LogLevel;

class PlayerDataTest : public progresstest::ProgressTest {
protected:
    // Puts the text in the store as an earlier run would have left it. The log is cleared before
    // loading, so the lines a test counts come from the load.
    void Load(const std::string& storedPD) {
        sw::PreferenceStore::SetString("PD", storedPD);
        lines.clear();
        PlayerData::LoadPlayerData();
    }
};

// The first group is read before any LoadPlayerData, so those values do not depend on the record.
// Loading then gives skin 0 and trail 0 as owned and worn, and logs the stored text, empty here,
// as one Info line.
TEST_F(PlayerDataTest, FreshInstallDefaults) {
    EXPECT_EQ(PlayerData::LevelUnlock(), 0);
    EXPECT_EQ(PlayerData::Coin(), 0);
    EXPECT_EQ(PlayerData::PercentGift(), 0.0f);
    EXPECT_TRUE(PlayerData::IsSound());
    EXPECT_EQ(PlayerData::CountMaybeLater(), 0);
    EXPECT_FALSE(PlayerData::HasRateUs());
    PlayerData::LoadPlayerData();
    EXPECT_TRUE(PlayerData::HasSkin(0));
    EXPECT_TRUE(PlayerData::HasTrail(0));
    EXPECT_FALSE(PlayerData::HasSkin(1));
    EXPECT_EQ(PlayerData::GetCurrentSkin(), 0);
    EXPECT_EQ(PlayerData::GetCurrentTrail(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(LogLevel::Info, std::string()));
    EXPECT_TRUE(prefs->values.empty());  // reading writes nothing
}

// Each setter's stored form, and the value read back from it.
TEST_F(PlayerDataTest, StoredFormsTable) {
    // One row runs a setter, compares the raw number in the backend, then reads the value back
    // through the getter.
    struct Case {
        const char* key;
        std::function<void()> set;
        int stored;
        std::function<bool()> readsBack;
    };
    // Sound is stored inverted: off is 1 and on is 0, so an absent key and a 0 both mean on.
    // Stored gives 0 for an absent key too, so the rows expecting 0 follow rows that stored 1, and
    // a write that did not happen shows up. The coin row shows that a negative balance is stored
    // as it is.
    const std::vector<Case> cases = {
        {"isSound", [] { PlayerData::SetIsSound(false); }, 1, [] { return !PlayerData::IsSound(); }},
        {"isSound", [] { PlayerData::SetIsSound(true); }, 0, [] { return PlayerData::IsSound(); }},
        {"hasRateUs", [] { PlayerData::SetHasRateUs(true); }, 1, [] { return PlayerData::HasRateUs(); }},
        {"hasRateUs", [] { PlayerData::SetHasRateUs(false); }, 0, [] { return !PlayerData::HasRateUs(); }},
        {"levelUnlock", [] { PlayerData::SetLevelUnlock(12); }, 12,
         [] { return PlayerData::LevelUnlock() == 12; }},
        {"countMaybeLater", [] { PlayerData::SetCountMaybeLater(3); }, 3,
         [] { return PlayerData::CountMaybeLater() == 3; }},
        {"Coin", [] { PlayerData::SetCoin(-20); }, -20, [] { return PlayerData::Coin() == -20; }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(Stored<int>(c.key), c.stored) << c.key;
        EXPECT_TRUE(c.readsBack()) << c.key;
    }
    PlayerData::SetPercentGift(0.4f);
    // Exact equality works because the value is stored and read as a float, with no conversion
    // between.
    EXPECT_EQ(Stored<float>("percentGift"), 0.4f);
    // A stored 0 is sound on, whoever wrote it.
    sw::PreferenceStore::SetInt("isSound", 0);
    EXPECT_TRUE(PlayerData::IsSound());
}

// The event carries the new balance, not the change: adding 50 to 100 publishes 150. Writing 150
// over 150 publishes again, so listeners cannot take an event to mean that the balance moved.
TEST_F(PlayerDataTest, EveryCoinWritePublishesTheBalance) {
    progresstest::CoinChangeLog coins;
    PlayerData::SetCoin(100);
    PlayerData::SetCoin(PlayerData::Coin() + 50);
    PlayerData::SetCoin(150);
    EXPECT_EQ(Stored<int>("Coin"), 150);
    EXPECT_EQ(coins.published, (std::vector<int>{100, 150, 150}));
}

// A won level's reward is owed from the win: collected on the way out, or at the
// next start when the run ended first, and never twice.
TEST_F(PlayerDataTest, AWonLevelsRewardIsPaidOnce) {
    PlayerData::SetCoin(100);
    // Winning moves the level on and fills the gift bar at once, but the coins stay pending: the
    // balance is still 100 until a collect call makes it 150. The second collect finds nothing
    // owed.
    PlayerData::WinLevel(50, 0.2f);
    EXPECT_EQ(PlayerData::LevelUnlock(), 1);
    EXPECT_EQ(PlayerData::PendingReward(), 50);
    EXPECT_FLOAT_EQ(PlayerData::PercentGift(), 0.2f);
    PlayerData::CollectPendingReward();  // the next start
    PlayerData::CollectPendingReward();
    EXPECT_EQ(Stored<int>("Coin"), 150);
    EXPECT_EQ(PlayerData::PendingReward(), 0);

    PlayerData::WinLevel(50, 0.2f);
    // 150 + 250 = 400. A total of 450 would mean that the owed 50 was paid on top of the video's
    // reward.
    PlayerData::CollectReward(250);  // the video's reward replaces the owed one
    PlayerData::CollectPendingReward();
    EXPECT_EQ(Stored<int>("Coin"), 400);
    EXPECT_EQ(PlayerData::LevelUnlock(), 2);
}

// Signed overflow is undefined in C++, so the sum has to be clamped rather than computed and
// checked afterwards. INT_MAX - 10 plus 50 stops at INT_MAX, and -10 plus INT_MIN stops at
// INT_MIN. The INT_MAX and -1 row checks that a sum within range is left exact.
TEST_F(PlayerDataTest, CoinArithmeticSaturates) {
    struct Case {
        int balance, delta, expected;
    };
    for (const Case& c :
         {Case{100, 50, 150}, Case{INT_MAX - 10, 50, INT_MAX}, Case{INT_MAX, INT_MAX, INT_MAX},
          Case{INT_MIN + 5, -50, INT_MIN}, Case{INT_MAX, -1, INT_MAX - 1}, Case{-10, INT_MIN, INT_MIN}}) {
        PlayerData::SetCoin(c.balance);
        PlayerData::AddCoin(c.delta);
        EXPECT_EQ(PlayerData::Coin(), c.expected) << c.balance << " + " << c.delta;
    }
}

// The text is compared whole, so member order and the absence of spaces are part of the stored
// form.
TEST_F(PlayerDataTest, TheStoredRecordIsExactJson) {
    PlayerData::LoadPlayerData();
    PlayerData::SavePlayerData();
    EXPECT_EQ(Stored<std::string>("PD"),
              R"({"listSkinsID":[0],"listTrailsID":[0],"currentSkin":0,"currentTrail":0})");
    // Buying saves the record by itself, with no SavePlayerData call, and does not put the skin
    // on.
    EXPECT_TRUE(PlayerData::BuySkin(4));
    EXPECT_EQ(PlayerData::GetCurrentSkin(), 0);
    EXPECT_EQ(Stored<std::string>("PD"),
              R"({"listSkinsID":[0,4],"listTrailsID":[0],"currentSkin":0,"currentTrail":0})");
    // Buying something already owned returns false and does not save. Trail 0 counts as owned from
    // the default record.
    const int saves = prefs->saves;
    EXPECT_FALSE(PlayerData::BuySkin(4));
    EXPECT_FALSE(PlayerData::BuyTrail(0));
    EXPECT_EQ(prefs->saves, saves);
}

TEST_F(PlayerDataTest, EquippingNeedsOwnershipAndPublishes) {
    PlayerData::LoadPlayerData();
    int skins = 0, trails = 0;
    // The address of this static, together with the fixture's, identifies the listeners. One pair
    // serves both because they listen for different events.
    static const int tag = 0;
    auto bus = Tarn::EventDispatcher::Instance();
    bus->AddListener<EventKey::ChangeSkin>(Tarn::ListenerIdentity::Of(this, &tag),
                                           std::function<void()>([&] { ++skins; }));
    bus->AddListener<EventKey::ChangeTrail>(Tarn::ListenerIdentity::Of(this, &tag),
                                            std::function<void()>([&] { ++trails; }));
    // Refusing an item that is not owned publishes nothing and stores nothing, so the backend is
    // still empty after these two calls.
    EXPECT_FALSE(PlayerData::SetCurrentSkin(4));
    EXPECT_FALSE(PlayerData::SetCurrentTrail(2));
    EXPECT_EQ(skins + trails, 0);
    EXPECT_TRUE(prefs->values.empty());
    PlayerData::BuySkin(4);
    PlayerData::BuyTrail(2);
    EXPECT_TRUE(PlayerData::SetCurrentSkin(4));
    EXPECT_TRUE(PlayerData::SetCurrentTrail(2));
    EXPECT_TRUE(PlayerData::SetCurrentTrail(2));  // the worn one again still stores and publishes
    // Buying publishes no change event: the one skin event comes from the successful
    // SetCurrentSkin, and the two trail events from equipping trail 2 twice.
    EXPECT_EQ(skins, 1);
    EXPECT_EQ(trails, 2);
    EXPECT_EQ(Stored<std::string>("PD"),
              R"({"listSkinsID":[0,4],"listTrailsID":[0,2],"currentSkin":4,"currentTrail":2})");
}

// Owned ids keep the order of purchase after the initial 0, so 7, 3, 11 must come back as {0, 7,
// 3, 11} and not sorted.
TEST_F(PlayerDataTest, SaveAndLoadRoundTrip) {
    PlayerData::LoadPlayerData();
    for (int id : {7, 3, 11}) PlayerData::BuySkin(id);
    for (int id : {5, 1}) PlayerData::BuyTrail(id);
    PlayerData::SetCurrentSkin(3);
    PlayerData::SetCurrentTrail(5);
    const std::string stored = Stored<std::string>("PD");
    Load(stored);
    PlayerSoftData expected;
    expected.SetListSkinsID({0, 7, 3, 11});
    expected.SetListTrailsID({0, 5, 1});
    expected.SetCurrentSkin(3);
    expected.SetCurrentTrail(5);
    std::vector<std::string> problems;
    EXPECT_EQ(PlayerSoftData::FromJson(stored, problems), expected);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(PlayerData::GetCurrentSkin(), 3);
    EXPECT_EQ(PlayerData::GetCurrentTrail(), 5);
    EXPECT_TRUE(PlayerData::HasSkin(11));
    // A readable record logs its text once at Info and gives no warning. Load cleared the lines of
    // the purchases first, so the whole log can be compared.
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::Info, stored}}));
}

// An unreadable "PD": the game starts with what can be read, warns, and keeps the text.
TEST_F(PlayerDataTest, UnreadableRecordTable) {
    // The text is a stored record; skins, currentSkin and currentTrail are what the game must have
    // after loading it. Listed skins are checked as owned, but others are not ruled out.
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> skins;
        int currentSkin, currentTrail;
        const char* problem;  // part of the warning
    };
    // Damage is handled member by member: a bad or absent one takes its default and the rest are
    // kept. With the skin list unreadable it falls back to {0}, and the worn skin 4 is then added,
    // giving {0, 4}. The out-of-range trail is 2^32, which would turn into 0 if cut to 32 bits, so
    // the warning is what shows it was noticed.
    const std::vector<Case> cases = {
        {"garbled", R"({"listSkinsID":[0,4)", {0}, 0, 0, "not JSON"},
        {"not an object", "[0,4]", {0}, 0, 0, "not a JSON object"},
        {"missing member",
         R"({"listSkinsID":[0,4],"listTrailsID":[0,1],"currentSkin":4})",
         {0, 4},
         4,
         0,
         "currentTrail: missing"},
        {"wrong type",
         R"({"listSkinsID":"0,4","listTrailsID":[0],"currentSkin":4,"currentTrail":0})",
         {0, 4},
         4,
         0,
         "listSkinsID: expected an array"},
        {"out of range",
         R"({"listSkinsID":[0],"listTrailsID":[0],"currentSkin":0,"currentTrail":4294967296})",
         {0},
         0,
         0,
         "currentTrail: expected a 32-bit integer"},
        // Found by fuzzing: a well-formed record that wears a skin it does not own.
        {"worn but not owned",
         R"({"listSkinsID":[1],"listTrailsID":[0],"currentSkin":0,"currentTrail":0})",
         {1, 0},
         0,
         0,
         "currentSkin: 0 is not among the owned skins"},
        // Deep enough to overflow the stack of any recursive reader.
        {"nested 100,000 deep",
         R"({"listSkinsID":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         {0},
         0,
         0,
         "nested deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Texts kept by the row before must go first: with "PD.corrupt" already taken, this row's
        // text would be kept under a numbered key and the check below would read the old one.
        prefs->values.clear();
        sw::PreferenceStore::SetBackend(prefs);
        Load(c.text);
        // ASSERT, not EXPECT, because the search below dereferences its result and needs a warning
        // to exist.
        ASSERT_EQ(CountLevel(LogLevel::Warning), 1);
        // This refers to a string inside lines, so it may be used only until something else is
        // logged.
        const std::string& warning = std::find_if(lines.begin(), lines.end(), [](auto& l) {
                                         return l.first == LogLevel::Warning;
                                     })->second;
        EXPECT_NE(warning.find("\"PD\""), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.problem), std::string::npos) << warning;
        EXPECT_EQ(Count(LogLevel::Info, c.text), 1);
        EXPECT_EQ(PlayerData::GetCurrentSkin(), c.currentSkin);
        EXPECT_EQ(PlayerData::GetCurrentTrail(), c.currentTrail);
        for (int id : c.skins) EXPECT_TRUE(PlayerData::HasSkin(id)) << id;
        EXPECT_EQ(Stored<std::string>("PD.corrupt"), c.text);
        // The next save writes the record; the kept text stays.
        PlayerData::BuyTrail(3);
        EXPECT_EQ(Stored<std::string>("PD.corrupt"), c.text);
    }
}

// The first unreadable text takes "PD.corrupt" and a different one takes the next number. The
// three keys at the end are "PD" itself and the two copies.
TEST_F(PlayerDataTest, KeptTextsAreNeverOverwritten) {
    Load("first bad text");
    Load("first bad text");  // the same text again adds no copy
    Load("second bad text");
    EXPECT_EQ(Stored<std::string>("PD.corrupt"), "first bad text");
    EXPECT_EQ(Stored<std::string>("PD.corrupt.2"), "second bad text");
    EXPECT_EQ(prefs->values.size(), 3u);
}

// A negative stored level names no template and would leave every start without a board.
TEST_F(PlayerDataTest, NegativeStoredLevelPlaysLevelZeroAndIsKept) {
    // The first read warns, keeps the bad number under "levelUnlock.corrupt" and writes 0 in its
    // place. The second read finds that 0, so there is still one warning.
    for (int stored : {-1, INT_MIN}) {
        SCOPED_TRACE(stored);
        prefs->values = {{"levelUnlock", stored}};
        sw::PreferenceStore::SetBackend(prefs);
        lines.clear();
        EXPECT_EQ(PlayerData::LevelUnlock(), 0);
        EXPECT_EQ(PlayerData::LevelUnlock(), 0);
        EXPECT_EQ(CountLevel(LogLevel::Warning), 1);
        EXPECT_EQ(Stored<int>("levelUnlock.corrupt"), stored);
        EXPECT_EQ(Stored<int>("levelUnlock"), 0);
    }
}

TEST_F(PlayerDataTest, GiftBarThatIsNoFillingStartsEmptyAndIsKept) {
    // None of these is a usable amount: not a number, both infinities and a negative. Reading
    // twice checks that the repair is stored and the warning is not repeated.
    for (float stored : {std::nanf(""), INFINITY, -INFINITY, -0.6f}) {
        SCOPED_TRACE(stored);
        prefs->values = {{"percentGift", stored}};
        sw::PreferenceStore::SetBackend(prefs);
        lines.clear();
        EXPECT_EQ(PlayerData::PercentGift(), 0.0f);
        EXPECT_EQ(PlayerData::PercentGift(), 0.0f);
        EXPECT_EQ(CountLevel(LogLevel::Warning), 1);
        const float kept = Stored<float>("percentGift.corrupt");
        // NaN is not equal to itself, so that row is checked with isnan instead of ==.
        EXPECT_TRUE(std::isnan(stored) ? std::isnan(kept) : kept == stored);
    }
}

}  // namespace
