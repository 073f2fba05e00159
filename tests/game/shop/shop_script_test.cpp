// The shop in the headless game, driven by a script through the real screens
// and checked from the trace and the stored player record: opened before the
// first move, a failed purchase, a purchase, a video unlock, then closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "platform/headless/headless_game.h"

namespace fs = std::filesystem;

namespace {

// Plays a whole shop visit from a text script in the headless game, then judges it by the
// JSON-lines trace the run leaves behind. The test writes the script to a private temporary
// directory, runs the game to its end, and reads the trace back through this function, which skips
// lines that do not parse. One pass over the records gathers panel changes and events into a
// single ordered list, and keeps the coin writes and the last stored player record. The
// comparisons come after that pass, so they cover the order of things as well as the final state.
std::vector<sw::Json> ReadTrace(const fs::path& file) {
    std::vector<sw::Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        auto rec = sw::Json::parse(line, nullptr, false);
        if (!rec.is_discarded()) out.push_back(rec);
    }
    return out;
}

TEST(ShopScript, BuysFailsAndUnlocksThroughTheScreens) {
    // The environment variable, when set, points the run at another asset directory.
    const char* assets = getenv("SW_SHOP_ASSETS") ? getenv("SW_SHOP_ASSETS") : STACKWAY_ASSETS_DIR;
    if (!fs::exists(fs::path(assets) / "UI/IngamePanel.json"))
        GTEST_SKIP() << "no in-game panel yet to open the shop from";
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("stackway-shop-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would otherwise bring in its old
    // player data.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, destroyed at the end of this statement, so the script is written
    // out and closed before the game opens it.
    std::ofstream(dir / "shop.txt") << "wait 1.5\n"
                                       "tap IngamePanel.buttonShop\n"
                                       "wait 0.5\n"
                                       "tap ShopSkin.listItems[4].buttonBuy\n"  // 1000 coins, none held
                                       "wait 0.5\n"
                                       "key escape\n"  // the notice goes, the shop is shown again
                                       "wait 0.5\n"
                                       "key s\n"  // 30000 coins
                                       "wait 0.5\n"
                                       "tap ShopSkin.listItems[5].buttonBuy\n"  // 1500
                                       "wait 0.5\n"
                                       "tap ShopSkin.listItems[3].buttonBuy\n"  // a video item
                                       "wait 0.5\n"
                                       "ad watch\n"
                                       "wait 2\n"
                                       "tap ShopPanel.buttonHome\n"
                                       "wait 0.5\n"
                                       "swipe up\n"
                                       "wait 1.5\n";
    std::ostringstream out, err;
    const int status = sw::headless::HeadlessMain(
        {"--headless", "--assets", assets, "--data", (dir / "data").string(), "--level", "0", "--script",
         (dir / "shop.txt").string(), "--ads", "fill=1,latency=0.1,fail=0,video=1", "--trace",
         (dir / "trace.jsonl").string()},
        out, err);
    ASSERT_EQ(status, 0) << err.str();

    // What the screens did, in order, and the coin writes.
    std::vector<std::string> seen;
    std::vector<int> coins;
    // -1 means not seen yet; otherwise these are positions in the trace, which can be compared for
    // order.
    int firstMove = -1, shopShown = -1;
    std::string lastPD;
    const auto trace = ReadTrace(dir / "trace.jsonl");
    for (size_t i = 0; i < trace.size(); ++i) {
        const auto& r = trace[i];
        // A tap record without a "pressed" field counts as not pressed. The failure is recorded
        // and the loop goes on, so every missed tap is reported.
        if (r["type"] == "tap" && r.value("pressed", false) == false)
            ADD_FAILURE() << "tap not pressed: " << r.dump();
        if (r["type"] == "move" && firstMove < 0) firstMove = static_cast<int>(i);
        // Keeps the first show only, because the shop is shown a second time once the notice is
        // closed.
        if (r["type"] == "panel" && r["name"] == "ShopPanel" && r["action"] == "show" && shopShown < 0)
            shopShown = static_cast<int>(i);
        if (r["type"] == "panel" && (r["name"] == "ShopPanel" || r["name"] == "EnoughGoldPopup"))
            seen.push_back(r["name"].get<std::string>() + " " + r["action"].get<std::string>());
        if (r["type"] == "event" && (r["name"] == "NotEnoughGold" || r["name"] == "ChangeSkin")) {
            std::string what = r["name"].get<std::string>();
            // Adds the id where there is one, giving "ChangeSkin 5", while NotEnoughGold stays a
            // bare name.
            if (r.contains("skinId")) what.append(" ").append(r["skinId"].dump());
            seen.push_back(what);
        }
        if (r["type"] == "pref" && r["key"] == "Coin") coins.push_back(r["value"].get<int>());
        // Overwritten by each write, so the record as last stored remains.
        if (r["type"] == "pref" && r["key"] == "PD") lastPD = r["value"].get<std::string>();
    }
    ASSERT_GE(shopShown, 0);
    // Passes when no move was traced at all, or when the shop came up before the first one.
    EXPECT_TRUE(firstMove < 0 || shopShown < firstMove);
    EXPECT_EQ(seen, (std::vector<std::string>{"ShopPanel show", "NotEnoughGold", "EnoughGoldPopup show",
                                              "EnoughGoldPopup hide", "ShopPanel show", "ChangeSkin 5",
                                              "ChangeSkin 3", "ShopPanel hide"}));
    // The key gives 30000 and skin 5 takes 1500, leaving 28500. Two entries only: neither the
    // refused purchase nor the video unlock may write the balance.
    EXPECT_EQ(coins, (std::vector<int>{30000, 28500}));

    // The stored record agrees: bought and unlocked, the unlocked one worn.
    auto pd = sw::Json::parse(lastPD, nullptr, false);
    ASSERT_FALSE(pd.is_discarded()) << lastPD;
    // Ids stand in the order they were obtained: 0 from the start, 5 bought, then 3 unlocked.
    EXPECT_EQ(pd["listSkinsID"], (sw::Json{0, 5, 3}));
    EXPECT_EQ(pd["currentSkin"], 3);
    EXPECT_EQ(pd["currentTrail"], 0);
    // A failed ASSERT returns before this line, so the script and trace then stay on disk.
    fs::remove_all(dir);
}

}  // namespace
