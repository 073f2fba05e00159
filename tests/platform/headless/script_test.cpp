// Input scripts: timing of commands and the errors a bad script gets.
#include "platform/headless/script.h"

#include <gtest/gtest.h>

using sw::headless::InputScript;
using Kind = sw::headless::ScriptCommand::Kind;

// Feeds script text to InputScript::Parse and checks both outcomes: a list of commands with the
// time each falls due, or no script and a message in err. A wait becomes no command of its own; it
// moves forward the time of what follows it. TakeDue then hands the commands out as the clock
// reaches them. Load is tried only with a path that cannot be opened.
TEST(InputScript, WaitsAdvanceTheClockAndCommandsFireInOrder) {
    std::string err;
    auto s = InputScript::Parse(
        "swipe up\nwait 0.5 # half a second\nswipe left\nkey space\n\nwait 1\ntap Canvas/Next\n", "t.txt",
        err);
    ASSERT_TRUE(s) << err;
    ASSERT_EQ(s->commands().size(), 4u);
    // Times add up over the waits: "swipe up" is at 0, the next two commands at 0.5, and the tap
    // at 0.5 + 1 = 1.5.
    EXPECT_DOUBLE_EQ(s->commands()[1].at, 0.5);
    EXPECT_EQ(s->commands()[2].kind, Kind::Key);
    EXPECT_DOUBLE_EQ(s->commands()[3].at, 1.5);
    EXPECT_DOUBLE_EQ(s->duration(), 1.5);

    EXPECT_EQ(s->TakeDue(0).size(), 1u);
    // The command at 0 is not handed out twice, so nothing is due at 0.49. The bound is inclusive:
    // asking at exactly 0.5 gives both commands of that time, in script order.
    EXPECT_TRUE(s->TakeDue(0.49).empty());
    auto due = s->TakeDue(0.5);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].arg, "left");
    EXPECT_EQ(due[1].arg, "space");
    EXPECT_EQ(s->TakeDue(10).size(), 1u);
    EXPECT_TRUE(s->finished());
}

TEST(InputScript, BadLinesNameTheFileLineAndProblem) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"swipe north\n", "t.txt:1: swipe direction"},
        {"wait\n", "t.txt:1: \"wait\" needs an argument"},
        {"swipe up\nwait -1\n", "t.txt:2: wait needs a number"},
        {"wait 1x\n", "t.txt:1: wait needs a number"},
        {"key nosuchkey\n", "t.txt:1: unknown key"},
        {"jump high\n", "t.txt:1: unknown command \"jump\""},
        {"focus maybe\n", "t.txt:1: focus needs true or false"},
        {"ad skip\n", "t.txt:1: ad needs watch or close"},
        {"swipe up now\n", "t.txt:1: unexpected text"},
        {"tap 540 high\n", "t.txt:1: tap takes an object path, Type.field, or X Y"},
        {"tap 540 1700 9\n", "t.txt:1: unexpected text"},
        // Values the run cannot carry: a float time scale, a 64-bit frame count.
        {"timescale 1e300\n", "t.txt:1: timescale needs 0 or a number from 0.000001 to 100"},
        {"timescale 1e-40\n", "t.txt:1: timescale needs"},
        {"swipe up\nwait 1e20\n", "t.txt:2: the script runs past 1e7 seconds"},
        {"restart now\n", "t.txt:1: restart takes no argument"},
        {"resize 1280\n", "t.txt:1: resize takes a width and a height"},
        {"resize 0 720\n", "t.txt:1: resize takes a width and a height in whole pixels"},
        {"resize 720.5 1280\n", "t.txt:1: resize takes a width and a height in whole pixels"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(InputScript::Parse(c.text, "t.txt", err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(InputScript, TapTakesAPointAsTwoNumbers) {
    std::string err;
    auto s = InputScript::Parse("tap 540 1700.5\ntap ShopSkin.listItems[4].buttonBuy\n", "t.txt", err);
    ASSERT_TRUE(s) << err;
    // The point stays as text in arg, with its fraction kept.
    EXPECT_EQ(s->commands()[0].arg, "540 1700.5");
    EXPECT_EQ(s->commands()[1].arg, "ShopSkin.listItems[4].buttonBuy");
}

TEST(InputScript, MissingFileIsAnError) {
    std::string err;
    EXPECT_FALSE(InputScript::Load("/nonexistent/dir/script.txt", err));
    EXPECT_NE(err.find("/nonexistent/dir/script.txt"), std::string::npos);
}
