// The browser build registers no utility component: a shipped template or scene
// that carried one would fail to load there, though it loads everywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ShippedAssets, CarryNoUtilityComponent) {
    const std::regex utility(R"re("type"\s*:\s*"(PoolManager|RippleButton)")re");
    std::vector<std::string> carriers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(STACKWAY_ASSETS_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::smatch m;
        const std::string s = text.str();
        if (std::regex_search(s, m, utility)) carriers.push_back(entry.path().string() + ": " + m[1].str());
    }
    EXPECT_TRUE(carriers.empty()) << ::testing::PrintToString(carriers);
}

}  // namespace
