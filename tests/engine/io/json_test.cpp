/*
 * Checks the JSON reader and writer, from single numbers up to whole documents. Number tests
 * compare the formatter with fixed texts and with digits from std::to_chars, then read the text
 * back and compare bits, so that saving and loading cannot change a value. Document tests parse,
 * dump and parse again, and pin down member order, escapes, indentation and the lenient reads that
 * callers rely on. The last test feeds in malformed text and checks the reported line, column and
 * message.
 */
#include "engine/io/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace sw {
namespace {

// The call's result bounds the string, so no terminator is needed. The longest texts, such as
// "-2.2250738585072014e-308" with 24 characters, fit in the 32 bytes.
std::string Format(double v) {
    char buf[32];
    return std::string(buf, FormatJsonDouble(v, buf));
}

// The reference shortest round-trip digits (the standard library's), laid out as dump writes them.
std::string ReferenceFormat(double v) {
    char buf[64];
    // Without a precision argument to_chars gives the fewest digits that read back to the same
    // double, in the form d.ddde+XX.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    const bool neg = sci[0] == '-';
    // With the sign set aside, the digits start at index 0 and the layout below handles magnitudes
    // only.
    if (neg) sci.erase(0, 1);
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exp = std::stoi(sci.substr(e + 1));
    // `point` is where the decimal point falls, counted from the first digit: 4.35 has digits
    // "435" and point 1, 100 has "1" and point 3, 0.0001 has "1" and point -3.
    const int len = static_cast<int>(digits.size()), point = exp + 1;
    std::string out = neg ? "-" : "";
    // Both zeros compare equal to 0, but the sign came from the text, so -0.0 still gives "-0.0".
    if (v == 0) return out + "0.0";
    // Whole numbers are padded with zeros and get ".0", which keeps them floating-point when read
    // back: "1" with point 3 becomes "100.0". At 1e15 the point is 16, so it falls through to the
    // exponent form.
    if (len <= point && point <= 15) return out + digits + std::string(point - len, '0') + ".0";
    // Only reached when digits remain after the point, so the second part is never empty.
    if (0 < point && point <= 15) return out + digits.substr(0, point) + "." + digits.substr(point);
    // 0.0001 has point -3 and gets three zeros after "0."; 0.00001 has point -4 and is written as
    // "1e-05".
    if (-4 < point && point <= 0) return out + "0." + std::string(-point, '0') + digits;
    out += digits.substr(0, 1);
    // A single digit takes no point, giving "1e+15" rather than "1.e+15".
    if (len > 1) out += "." + digits.substr(1);
    const int x = point - 1;
    char eb[16];
    // The exponent has at least two digits and always a sign: "e-05", "e+300".
    std::snprintf(eb, sizeof eb, "e%c%02d", x < 0 ? '-' : '+', std::abs(x));
    return out + eb;
}

TEST(JsonNumber, FormatsHardCasesAsTheFilesHaveThem) {
    // The pairs sit on the edges of the layout rules: 123456789012345 has 15 digits and stays
    // plain, while 9007199254740992 has 16 and takes an exponent. The literal 9007199254740993.0
    // is itself rounded to ...992 by the compiler, hence the same text twice.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1.0 / 3, "0.3333333333333333"},
        {100.0, "100.0"},
        {123456789012345.0, "123456789012345.0"},
        {1e15, "1e+15"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {5e-324, "5e-324"},                                    // the smallest subnormal
        {2.2250738585072014e-308, "2.2250738585072014e-308"},  // the smallest normal
        {2.225073858507201e-308, "2.225073858507201e-308"},    // the largest subnormal
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740992.0, "9.007199254740992e+15"},
        {9007199254740993.0, "9.007199254740992e+15"},
        {4.35, "4.35"},
        {2.0 / 60, "0.03333333333333333"},
        {1e23, "1e+23"},  // its neighbours print longer
        {8.41e21, "8.41e+21"},
        {5.0e-310, "5e-310"},
        {-1.5, "-1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.v), c.text) << c.text;
        // This comparison cannot tell -0.0 from 0.0; the sign is covered by the text check before
        // it.
        EXPECT_EQ(ParseJsonDouble(c.text), c.v) << c.text;
    }
}

TEST(JsonNumber, ReadsCorrectlyRoundedValues) {
    // Doubles from 2^53 (9007199254740992) up to 2^54 lie 2 apart, so ...993 and ...995 are exact
    // ties. They go to the neighbour with an even significand, ...992 and ...996, but any non-zero
    // digit further on breaks the tie upwards.
    const struct {
        const char* text;
        double v;
    } cases[] = {
        {"0", 0.0},
        {"-0.0", -0.0},
        {"1e-400", 0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"2.4703282292062327e-324", 0.0},                    // just under half the smallest subnormal
        {"2.4703282292062328e-324", 5e-324},                 // just over it
        {"1.7976931348623158e308", 1.7976931348623157e308},  // under the halfway to infinity
        {"1.7976931348623159e308", std::numeric_limits<double>::infinity()},
        {"9007199254740993", 9007199254740992.0},  // a tie goes to the even neighbour
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.0000000000000000000000000000000000001", 9007199254740994.0},
        {"2.2250738585072011e-308", 2.225073858507201e-308},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},  // exactly the double
        {"7.038531e-26", 7.038531e-26},
        {"1448997445238699", 1448997445238699.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000001", 1e-83},
    };
    for (const auto& c : cases) {
        const double got = ParseJsonDouble(c.text);
        // Compares bits, because == would accept 0.0 where -0.0 is expected.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.v)) << c.text << " read " << got;
    }
    // A run of digits far past what a double holds still rounds on all of them.
    std::string longHalf = "9007199254740993";
    // With the exponent of -901 this is 9007199254740993 plus a 1 in the 901st decimal place. A
    // reader that dropped the far digits would see a tie and return ...992 instead of ...994.
    longHalf += std::string(900, '0') + "1";
    EXPECT_EQ(ParseJsonDouble(longHalf + "e-901"), 9007199254740994.0);
    // The same length without the final 1 is an exact tie, so it must go down to the even ...992.
    EXPECT_EQ(ParseJsonDouble("9007199254740993" + std::string(900, '0') + "e-900"), 9007199254740992.0);
}

TEST(JsonNumber, RandomDoublesPrintShortestAndReadBack) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40000; ++i) {
        // Every bit pattern half the time, game-like magnitudes the other half.
        double v = i % 2 ? std::bit_cast<double>(rng())
                         : (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 12) - 4);
        // Random bit patterns include infinities and NaNs, which have no JSON number form.
        if (!std::isfinite(v)) continue;
        // Every fourth value is rounded to float and widened again. Such doubles often need many
        // digits, as 0.1f does with 0.10000000149011612.
        if (i % 4 == 0) v = static_cast<double>(static_cast<float>(v));
        const std::string text = Format(v);
        // As short as the reference; where two are nearest alike, the tie goes up.
        const std::string reference = ReferenceFormat(v);
        if (text != reference) {
            const size_t e = text.find('e');
            ASSERT_EQ(text.size(), reference.size()) << text << " vs " << reference;
            // Index of the last mantissa digit: the one just before the 'e', or the end of the
            // text when there is no exponent.
            const size_t last = (e == std::string::npos ? text.size() : e) - 1;
            ASSERT_EQ(text.substr(0, last), reference.substr(0, last)) << text << " vs " << reference;
            // The only difference let through is a last digit one higher than the reference, with
            // everything before it equal.
            ASSERT_EQ(text[last], reference[last] + 1) << text << " vs " << reference;
        }
        ASSERT_EQ(std::bit_cast<uint64_t>(ParseJsonDouble(text)), std::bit_cast<uint64_t>(v)) << text;
        // Long forms read back too.
        char buf[64];
        // Precision 25 gives 26 significant digits, more than the 17 that identify a double, so
        // the reader must round the surplus back to the same bits.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 25);
        ASSERT_EQ(std::bit_cast<uint64_t>(ParseJsonDouble(std::string_view(buf, r.ptr - buf))),
                  std::bit_cast<uint64_t>(v))
            << std::string_view(buf, r.ptr - buf);
    }
}

TEST(Json, ParsesAndWritesBackTheSameText) {
    // Member order, number kinds, escapes and UTF-8 survive a round trip byte for byte.
    const char* texts[] = {
        R"({"z":1,"a":[true,false,null],"m":{"k":-3,"u":18446744073709551615,"i":-9223372036854775808}})",
        R"(["tab\t","quote\"","back\\","nl\n","\u0001\u001f","slash/","caf\u00e9 → ü","\ud83d\ude00"])",
        R"({"f":[0.5,-0.0,1e+16,1.5e-07,100.0,0.1]})",
        R"({})",
        R"([])",
        R"([[],{},[{}]])",
        R"("text")",
        R"(7)",
    };
    for (const char* text : texts) {
        const Json j = Json::parse(text);
        ASSERT_FALSE(j.is_discarded()) << text;
        EXPECT_EQ(Json::parse(j.dump()).dump(), j.dump()) << text;
    }
    const Json j = Json::parse(texts[0]);
    EXPECT_EQ(j.dump(), texts[0]);
    // 18446744073709551615 is 2^64-1, which fits only an unsigned integer; one more, tested below,
    // becomes a float.
    EXPECT_TRUE(j["m"]["u"].is_number_unsigned());
    EXPECT_TRUE(j["m"]["k"].is_number_integer() && !j["m"]["k"].is_number_unsigned());
    EXPECT_EQ(j["m"]["i"].get<int64_t>(), INT64_MIN);
    EXPECT_TRUE(Json::parse("18446744073709551616").is_number_float());  // past 64 bits
    EXPECT_EQ(Json::parse(texts[1])[6].get<std::string>(), "caf\xC3\xA9 \xE2\x86\x92 \xC3\xBC");
    EXPECT_EQ(Json::parse(texts[1])[7].get<std::string>(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Json::parse(texts[1]).dump(),
              R"(["tab\t","quote\"","back\\","nl\n","\u0001\u001f","slash/","café → ü","😀"])");
}

TEST(Json, PrettyPrintsOneItemPerLine) {
    const Json j = Json::parse(R"({"a":{"i":3},"b":[1,[]],"c":{}})");
    // The argument is the number of spaces per level; empty arrays and objects stay on one line.
    EXPECT_EQ(j.dump(1), "{\n \"a\": {\n  \"i\": 3\n },\n \"b\": [\n  1,\n  []\n ],\n \"c\": {}\n}");
    // An indent of 0 still breaks lines, unlike dump() without an argument.
    EXPECT_EQ(Json::parse("[1]").dump(0), "[\n1\n]");
}

TEST(Json, BuildsAndReadsLikeTheCallSitesExpect) {
    // A list made up of pairs that each start with a string becomes an object, while {1, 2} stays
    // an array.
    Json j = {{"type", "tap"}, {"xy", {1, 2}}, {"ok", true}};
    EXPECT_TRUE(j.is_object());
    EXPECT_EQ(j.dump(), R"({"type":"tap","xy":[1,2],"ok":true})");
    j["type"] = "swipe";  // a member keeps its place
    // Writing through a missing key on a non-const value creates the members on the way, appended
    // after the existing ones.
    j["new"]["deep"] = 1.5;
    EXPECT_EQ(j.dump(), R"({"type":"swipe","xy":[1,2],"ok":true,"new":{"deep":1.5}})");
    EXPECT_EQ(j["type"], "swipe");
    EXPECT_EQ(j["xy"][1], 2u);  // signed and unsigned compare by value
    EXPECT_EQ(Json::parse("2.0"), 2);
    EXPECT_EQ(j.value("missing", 4), 4);
    EXPECT_EQ(j.value("type", 4), 4);  // of another kind
    // The type of the default decides what counts as a match: the same member gives 4 for an int
    // default and its text for a string default.
    EXPECT_EQ(j.value("type", ""), "swipe");
    EXPECT_EQ(j["xy"].get<std::vector<int>>(), (std::vector<int>{1, 2}));
    // Reads of what is not there yield null and change nothing.
    const Json& c = j;
    EXPECT_TRUE(c["nope"]["deeper"][3].is_null());
    EXPECT_FALSE(j.contains("nope"));
    // Reading a value as another kind gives that type's empty value, 0 or "", instead of throwing.
    EXPECT_EQ(c["type"].get<int>(), 0);
    EXPECT_EQ(c["xy"].get<std::string>(), "");
    std::vector<std::string> keys;
    for (const auto& [key, value] : c.items()) keys.push_back(key + "=" + value.dump());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"type=\"swipe\"", "xy=[1,2]", "ok=true", "new={\"deep\":1.5}"}));
    EXPECT_EQ(j.erase("xy"), 1u);
    // `c` refers to `j`, so it sees the erase at once.
    EXPECT_EQ(c.find("ok").key(), "ok");
    EXPECT_TRUE(c.find("xy") == c.end());
    // A repeated member keeps its first place and its last value, as before.
    EXPECT_EQ(Json::parse(R"({"a":1,"b":2,"a":3})").dump(), R"({"a":3,"b":2})");
    // Strings that are not UTF-8 still write as valid JSON.
    EXPECT_EQ(Json(std::string("a\xFF"
                               "b\xE2\x82"
                               "z\xC3"))
                  .dump(),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "z\xEF\xBF\xBD\"");
    // JSON has no NaN, so it is written as null and does not come back as a number.
    EXPECT_EQ(Json(std::nan("")).dump(), "null");
}

TEST(Json, MalformedTextIsRefusedWithItsPlace) {
    // Lines and columns count from 1, and columns count bytes: in the encoded surrogate, column 3
    // is the second byte of the sequence. For the deep nesting, column 513 is the first bracket
    // over the limit.
    const struct {
        std::string text;
        size_t line, column;
        const char* says;
    } cases[] = {
        {"", 1, 1, "end of input"},
        {"{\"a\": 1,\n \"b\": }", 2, 7, "expected a value"},
        {"[1, 2,]", 1, 7, "expected a value"},
        {"{\"a\" 1}", 1, 6, "':'"},
        {"[01]", 1, 3, "start with 0"},
        {"[1.]", 1, 4, "digit"},
        {"[-]", 1, 3, "digit"},
        {"tru", 1, 4, "invalid literal"},
        {"nul!", 1, 4, "invalid literal"},
        {"\"open", 1, 6, "end of input"},
        {"\"a\tb\"", 1, 3, "control character"},
        {"\"\\x\"", 1, 3, "escape"},
        {"\"\\u12g4\"", 1, 6, "hex digits"},
        {"\"\\ud800\"", 1, 8, "surrogate"},
        {"\"\\udc00\"", 1, 8, "surrogate"},
        {"\"\xC0\xAF\"", 1, 2, "UTF-8"},      // an overlong form
        {"\"\xED\xA0\x80\"", 1, 3, "UTF-8"},  // an encoded surrogate
        {"{} x", 1, 4, "after the value"},
        {std::string(600, '[') + std::string(600, ']'), 1, 513, "nested deeper than 512"},
        {"{\"a\":1 // no comments\n}", 1, 8, "expected ',' or '}'"},
    };
    for (const auto& c : cases) {
        // A fresh error object for each case keeps a message from an earlier one from satisfying
        // the checks.
        JsonParseError e;
        const Json j = Json::parse(c.text, &e);
        EXPECT_TRUE(j.is_discarded()) << c.text;
        EXPECT_EQ(e.line, c.line) << c.text << ": " << e.ToString();
        EXPECT_EQ(e.column, c.column) << c.text << ": " << e.ToString();
        EXPECT_NE(e.message.find(c.says), std::string::npos) << c.text << ": " << e.ToString();
    }
    // Nesting at the limit is fine; a byte-order mark and surrounding space are skipped.
    EXPECT_FALSE(Json::parse(std::string(512, '[') + std::string(512, ']')).is_discarded());
    EXPECT_EQ(Json::parse("\xEF\xBB\xBF \n{\"a\":1}\r\n\t").dump(), R"({"a":1})");
}

}  // namespace
}  // namespace sw
