// Composite formatting and log lines, the seeded generator's bounds and sequence, URLs.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace sw::test {
namespace {

TEST(Format, CompositeTable) {
    struct Case {
        const char* fmt;
        std::vector<std::string> args;
        const char* expected;
    };
    for (const Case& c : {Case{"{0} of {1}", {"3", "5"}, "3 of 5"}, Case{"{1}{0}{1}", {"a", "b"}, "bab"},
                          Case{"{{0}} is {0}", {"x"}, "{0} is x"}, Case{"missing {2}", {"a"}, "missing {2}"},
                          Case{"{0:N2} {x}", {"7"}, "7 {x}"}, Case{"open {", {}, "open {"}})
        EXPECT_EQ(FormatComposite(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, SinksGetLevelAndTextAndBooleansReadAsWords) {
    // Keeps the expected warning and error out of the test output. The switch belongs to Log
    // itself, not to this case, so it is turned back on below for whatever runs next.
    Log::SetStderr(false);
    std::vector<std::pair<LogLevel, std::string>> seen;
    auto id = Log::onLine().Connect([&](LogLevel l, const std::string& m) { seen.emplace_back(l, m); });
    Log::Warning("[Menu] {0} is {1}", "Shop", true);
    Log::Error("{0}", 42);
    // The sink must be gone before the Info line; the count of two below shows that a reset
    // connection gets nothing more.
    id.Reset();
    Log::Info("unseen");
    Log::SetStderr(true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<LogLevel, std::string>{LogLevel::Warning, "[Menu] Shop is True"}));
    EXPECT_EQ(seen[1].first, LogLevel::Error);
    EXPECT_STREQ(LogLevelName(LogLevel::Info), "info");
}

TEST(RandomRange, IntegerUpperBoundExclusiveFloatBothInclusive) {
    Random::InitState(7);
    std::set<int> ints;
    // With four possible values, 2000 draws leave practically no chance of missing one, so the set
    // shows both that 5 and 8 are reached and that 9 is not.
    for (int i = 0; i < 2000; ++i) ints.insert(Random::Range(5, 9));
    EXPECT_EQ(ints, (std::set<int>{5, 6, 7, 8}));
    // An empty range gives back its lower bound, while the next line has a range of width one,
    // where only the minimum can come out.
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::Range(-4, -3), -4);
    for (int i = 0; i < 2000; ++i) {
        float f = Random::Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

// Replays must match on desktop and web: the sequence is fixed by the algorithm, not the library.
TEST(RandomRange, SameSeedSameSequenceEverywhere) {
    Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random::Range(0, 1000));
    Random::InitState(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Range(0, 1000), first[static_cast<size_t>(i)]);
    // The comparison above would pass with whatever generator restarts on its seed. These literal
    // numbers also pin the algorithm, so a change to it fails here even when it repeats itself
    // faithfully.
    EXPECT_EQ(first, (std::vector<int>{742, 102, 9, 193, 476}));
}

TEST(Application, UrlGoesToTheInstalledOpenerAndQuitIsAFlag) {
    // Application keeps its state in statics, so the case starts from a reset and ends with one; a
    // quit flag or lost focus would otherwise reach later cases.
    Application::Reset();
    std::vector<std::string> opened;
    Application::SetUrlOpener([&](const std::string& u) { opened.push_back(u); });
    Application::OpenURL("market://details?id=x");
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=x"}));
    EXPECT_EQ(Application::lastOpenedUrl(), "market://details?id=x");
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::NotifyFocus(false);  // no Engine: only the state changes
    EXPECT_FALSE(Application::isFocused());
    Application::Reset();
    EXPECT_TRUE(Application::isFocused());
}

TEST(Application, AStoreLinkBecomesItsWebPageAndOtherLinksStay) {
    const std::string page = Application::kStoreWebPage;
    const std::pair<std::string, std::string> cases[] = {
        {"market://details?id=com.stackway.game", page + "com.stackway.game"},
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"market://search?q=stackway", "market://search?q=stackway"},  // not a page: refused downstream
        {"xmarket://details?id=x", "xmarket://details?id=x"},
    };
    for (const auto& [url, web] : cases) EXPECT_EQ(Application::WebAddressOf(url), web) << url;
}

}  // namespace
}  // namespace sw::test
