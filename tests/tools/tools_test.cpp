// The level tool: the solver on tiny boards, the template reader's refusals,
// validate's atomic rewrite, and check over the shipped level set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/game/search/text_board.h"
#include "tools/level_file.h"
#include "tools/level_set.h"
#include "tools/solver.h"

namespace sw::tools {
namespace {

namespace fs = std::filesystem;

rules::BoardState Board(const std::vector<std::string>& rows, int startStack) {
    return sw::testboards::TextBoard(rows, startStack);
}

TEST(Solver, TinyBoards) {
    using S = SolveResult::Status;
    // For a solved case solutionOrReason is the exact move text, and empty when several shortest
    // solutions tie and no single one can be demanded. For an unsolvable case it is a fragment the
    // reason must contain. The numbers after it are compared for solved cases alone, so the
    // unsolvable rows leave them out.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int stack;
        S status;
        std::string solutionOrReason;
        double shortest = 0;
        int maxStack = 0;
    };
    // Each newly covered cell costs one cube, and crossing a covered one is free. In "A3.." with 1
    // cube the first step leaves 0, the pick-up makes it 3, and two more cells leave 1, so the
    // highest stack is 3. "A..2" has 1 + 2 cubes for three cells, enough in total, but the second
    // cell is reached with none left.
    const std::vector<Case> cases = {
        {"one slide", {"A.."}, 2, S::Solved, "R", 1, 2},
        {"square, two ways round", {"A.", ".."}, 3, S::Solved, "", 2, 3},
        {"pick-up refills on the way", {"A3.."}, 1, S::Solved, "R", 1, 3},
        {"too few cubes", {"A..."}, 2, S::Unsolvable, "not enough cubes"},
        {"a tile no slide crosses", {"A.#."}, 5, S::Unsolvable, "crossed by no slide"},
        {"runs dry before the pick-up", {"A..2"}, 1, S::Unsolvable, "no sequence"},
        // Right first spends both cubes before the pick-up; up first reaches it in time.
        {"order matters", {"A..", ".##", "2##"}, 2, S::Solved, "U D R", 1, 2},
        {"a start stack beyond 16 bits", {"A.."}, 32768, S::Solved, "R", 1, 32768},
    };
    for (const Case& c : cases) {
        rules::BoardState board = Board(c.rows, c.stack);
        SolveResult r = Solve(board);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.reason;
        if (c.status == S::Solved) {
            if (!c.solutionOrReason.empty()) {
                EXPECT_EQ(SolutionText(r.solution), c.solutionOrReason) << c.name;
            }
            // Playing the moves back holds the tied case to a real win too, where the move text
            // itself is not compared.
            EXPECT_EQ(Replay(board, r.solution), "won") << c.name;
            EXPECT_EQ(r.shortestCount, c.shortest) << c.name;
            EXPECT_EQ(r.maxStack, c.maxStack) << c.name;
        } else {
            EXPECT_NE(r.reason.find(c.solutionOrReason), std::string::npos) << c.name << ": " << r.reason;
        }
    }
}

TEST(Solver, StateCountHoldsTheStartAndTheWonStates) {
    // The start, and the board won at the end of the row.
    EXPECT_EQ(Solve(Board({"A.."}, 2)).states, 2u);
}

TEST(Solver, CountsDeadEndsAndGivesUpAtTheLimit) {
    // The same board as "order matters": going up costs 2 cubes and gains 2, and the way back is
    // free, so 2 are left for the two cells on the right.
    rules::BoardState board = Board({"A..", ".##", "2##"}, 2);
    SolveResult r = Solve(board);
    ASSERT_EQ(r.status, SolveResult::Status::Solved);
    EXPECT_GT(r.deadStates, 0u);  // going right first
    EXPECT_GT(r.lossMoves, 0u);
    // The start lies on a winning line, so the dead states can't be all of them.
    EXPECT_LT(r.deadStates, r.states);
    SolveOptions tight;
    // The solution U D R alone passes through four states, counting the start and the win, so a
    // limit of 2 must stop the search before it has an answer.
    tight.maxStates = 2;
    EXPECT_EQ(Solve(board, tight).status, SolveResult::Status::GaveUp);
}

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons below
    // depend on. A file that can't be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kFixture = std::string(STACKWAY_FIXTURES_DIR) + "/levels/Small.json";

// Parses the file afresh on each call, so a test may edit its copy without touching another
// test's.
Json Fixture() {
    return Json::parse(ReadAll(kFixture));
}

TEST(LevelFile, ReadsTheMarkersOfTheActiveHierarchy) {
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    LevelFile level;
    std::string error;
    ASSERT_TRUE(ReadLevelFile(kFixture, templates, level, error)) << error;
    EXPECT_EQ(level.layout.sizeBoard, Vec2(3, 4));
    // A 3 x 4 board has 12 cells; the two walls take one each, which leaves 10 to walk on.
    EXPECT_EQ(level.layout.posRoad.size(), 10u);
    ASSERT_EQ(level.pickups.size(), 1u);
    EXPECT_EQ(level.pickups[0].path, "Pickups/Pick_0_3");
    EXPECT_EQ(level.pickups[0].cubeCount, 10);  // from the nested template
    EXPECT_EQ(level.playerPath, "Player");
    Json d = level.DerivedFields();
    // Paths leave out the root's own name and follow document order, not cell order, so Wall_2_0
    // comes before Wall_1_1.
    EXPECT_EQ(d["obtances"], Json::parse(R"(["Obstacles/Wall_2_0", "Obstacles/Wall_1_1"])"));

    // An inactive pick-up is no part of the level.
    Json doc = Fixture();
    doc["children"][1]["children"][0]["active"] = false;
    // The same LevelFile is passed again on purpose: ParseLevel resets it first, so the pick-up
    // read above must not linger.
    ASSERT_TRUE(ParseLevel(doc.dump(), "Small.json", templates, level, error)) << error;
    EXPECT_TRUE(level.pickups.empty());
}

TEST(LevelFile, RefusesBadInputNamingFileObjectAndField) {
    struct Case {
        const char* pointer;  // JSON pointer into the fixture; the value replaces it
        const char* value;    // JSON text, or "DELETE"
        std::vector<std::string> parts;
    };
    // Each row breaks one thing in an otherwise valid fixture, and each fragment in parts must
    // occur in the message. The stack of 11 fails because the template brings 10 cube models, and
    // cell [1, 1] fails because a wall stands there. The row ending in "-" appends another pick-up
    // on the cell of the first, and the Obtance row patches a component its template doesn't have.
    const std::vector<Case> cases = {
        {"/components/0/bogus",
         "1",
         {"object \"Small\"", "components[0].bogus", "unknown member of LevelData"}},
        {"/components/0/startStack", "\"2\"", {"components[0].startStack", "expected an integer"}},
        {"/components/0/startStack", "0", {"startStack", "at least 1 cube"}},
        {"/children/1/children/0/components/0/stack",
         "0",
         {"Small/Pickups/Pick_0_3", "components[0].stack", "at least 1 cube"}},
        {"/children/1/children/0/components/0/stack", "11", {"components[0].stack", "cube models"}},
        {"/children/1/children/0/components/0/stack", "2.5", {"expected an integer"}},
        {"/children/1/children/0/components/0/pos", "[1, 1]", {"components[0].pos", "off the board"}},
        {"/children/1/children/0/components/0/pos", "[-1, 0]", {"off the board"}},
        {"/children/1/children/0/components/0/pos", "\"0,3\"", {"expected a Vec2"}},
        {"/children/1/children/0/components/0",
         R"({"type": "Obtance", "posObtance": [0, 3]})",
         {"components[0].type", "has no Obtance component"}},
        {"/children/1/children/-",
         R"({"template": "Templates/SquareAdd", "name": "Again",
            "components": [{"type": "SquareAdd", "stack": 1, "pos": [0, 3]}]})",
         {"Small/Pickups/Again", "second pick-up", "Pickups/Pick_0_3"}},
        {"/children/0/children/0/components/0/posObtance",
         "[2]",
         {"Small/Obstacles/Wall_2_0", "expected a Vec2"}},
        {"/children/0/children/0/components/0/posObtance",
         "[1e10, 0]",
         {"Wall_2_0", "posObtance", "outside -200..200"}},
        // One far obstacle would make a board of millions of cells.
        {"/children/0/children/0/components/0/posObtance", "[1000, 1000]", {"Wall_2_0", "outside -200..200"}},
        {"/children/0/children/0/template",
         "\"Templates/Nope\"",
         {"field \"template\"", "Templates/Nope not found"}},
        {"/children/0/children/0/template",
         "\"../outside/evil\"",
         {"field \"template\"", "leaves the asset root"}},
        {"/children/0/children/0/template", "\"/etc/evil\"", {"field \"template\"", "leaves the asset root"}},
        {"/children/2/position", "[1, 0, 1]", {"Small/Player", "position", "(1, 1) is not walkable"}},
        {"/children/2", "DELETE", {"no avatar"}},
        {"/children/2/active", "\"yes\"", {"field \"active\"", "expected a bool"}},
        {"/components/0/type", "\"Other\"", {"no LevelData component"}},
    };
    // One cache serves all cases, since the edits go into the level's text and leave the template
    // files alone.
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    for (const Case& c : cases) {
        Json doc = Fixture();
        // The pointer's parent, then its last step (an index into arrays, "-" past the end).
        Json* parent = &doc;
        // With "/components/0/startStack" the loop steps into "components", then into index 0, and
        // stops with "/startStack" left over. The last step is not followed, because it may name
        // something that doesn't exist yet, such as "bogus" or "-".
        std::string step, rest = c.pointer;
        for (size_t slash = rest.find('/', 1); slash != std::string::npos; slash = rest.find('/', 1)) {
            step = rest.substr(1, slash - 1);
            // The container decides how a step is read: an index in an array, a key in an object.
            parent = parent->is_array() ? &(*parent)[static_cast<size_t>(std::stoi(step))] : &(*parent)[step];
            rest = rest.substr(slash);
        }
        step = rest.substr(1);
        // DELETE erases by index, so the pointer of such a row has to end inside an array.
        if (std::string(c.value) == "DELETE")
            parent->erase(static_cast<size_t>(std::stoi(step)));
        else if (parent->is_array() && step == "-")
            parent->push_back(Json::parse(c.value));
        else if (parent->is_array())
            (*parent)[static_cast<size_t>(std::stoi(step))] = Json::parse(c.value);
        else
            (*parent)[step] = Json::parse(c.value);
        LevelFile level;
        std::string error;
        EXPECT_FALSE(ParseLevel(doc.dump(), "Levels/Small.json", templates, level, error)) << c.pointer;
        // rfind with position 0 matches at the very start or not at all, so this demands the file
        // label as a prefix.
        EXPECT_EQ(error.rfind("Levels/Small.json: ", 0), 0u) << error;
        for (const std::string& part : c.parts)
            EXPECT_NE(error.find(part), std::string::npos)
                << c.pointer << " -> " << error << "\n  missing: " << part;
    }
    LevelFile level;
    std::string error;
    EXPECT_FALSE(ParseLevel("{\"name\": ", "Levels/Small.json", templates, level, error));
    EXPECT_EQ(error, "Levels/Small.json: not valid JSON");
    // Deep enough to exhaust the stack of the parser and of the walk over the document.
    const std::string deep =
        R"({"name":"Small","children":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    // ParseLevel measures the nesting on the raw text before it parses, so this has to come back
    // as an ordinary error and not as a crash.
    EXPECT_FALSE(ParseLevel(deep, "Levels/Small.json", templates, level, error));
    EXPECT_NE(error.find("Levels/Small.json: arrays and objects nested deeper than"), std::string::npos)
        << error;
}

// Gives each test a directory of its own. The process id and the test's name are both in the path,
// so tests running side by side don't share one.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("stackway_tools_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that was killed before TearDown may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir / "Levels");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

using Validate = TempDir;

TEST_F(Validate, RewritesDerivedFieldsInPlaceAndIsIdempotent) {
    fs::path file = dir / "Levels" / "Small.json";
    fs::copy_file(kFixture, file);
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    std::string error;
    ASSERT_TRUE(ValidateLevelFile(file.string(), templates, error)) << error;
    Json doc = Json::parse(ReadAll(file));
    const Json& ld = doc["components"][0];
    std::vector<std::string> keys;
    for (auto it = ld.begin(); it != ld.end(); ++it) keys.push_back(it.key());
    // The list is neither sorted nor in the order of adding: startStack, which is authored, stays
    // last. So the derived values must be replaced where they stand, without moving keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "obtances", "sizeBoard", "posBoard", "posRoad",
                                              "squareAdds", "player", "playerPos", "startStack"}));
    EXPECT_EQ(ld["sizeBoard"], Json::parse("[3, 4]"));
    // Cells run by x and then by y; the gaps at [1,1] and [2,0] are the two walls.
    EXPECT_EQ(ld["posRoad"], Json::parse("[[0,0],[0,1],[0,2],[0,3],[1,0],[1,2],[1,3],[2,1],[2,2],[2,3]]"));
    EXPECT_EQ(ld["squareAdds"], Json::parse(R"(["Pickups/Pick_0_3"])"));
    EXPECT_EQ(ld["playerPos"], Json::parse("[0, 0]"));
    EXPECT_EQ(doc["children"], Fixture()["children"]);  // the rest is untouched

    // A second run over its own output must give the same bytes, or each validate would show up as
    // a change to the file.
    std::string once = ReadAll(file);
    ASSERT_TRUE(ValidateLevelFile(file.string(), templates, error)) << error;
    EXPECT_EQ(ReadAll(file), once);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "Levels")) ++files;
    EXPECT_EQ(files, 1u);  // no temporary left behind
}

// Only a regular file of a sane size is read; nothing blocks or fills the memory.
TEST_F(Validate, RefusesWhatIsNoLevelFileBeforeReadingIt) {
    // A plain open for reading would hang on this FIFO, as nothing ever opens its writing end.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    std::ofstream(dir / "huge.json").put('{');
    // Stretching the file sets its size without writing 17 MB. That is one megabyte over the cap,
    // so the size alone must get it refused.
    fs::resize_file(dir / "huge.json", 17u << 20);
    struct Case {
        std::string path, why;
    };
    // A directory can be opened for reading, so it is the file type check that has to turn it
    // down, not the open.
    const Case cases[] = {{(dir / "fifo.json").string(), "not a regular file"},
                          {"/dev/zero", "not a regular file"},
                          {dir.string(), "not a regular file"},
                          {(dir / "huge.json").string(), "larger than 16 MB"},
                          {(dir / "none.json").string(), "No such file"}};
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    for (const Case& c : cases) {
        LevelFile level;
        std::string error;
        EXPECT_FALSE(ReadLevelFile(c.path, templates, level, error)) << c.path;
        // The path must come first in the message, followed by the fixed phrase; the reason is
        // looked for separately.
        EXPECT_EQ(error.rfind(c.path + ": cannot read the file: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST_F(Validate, LeavesARefusedFileAsItWas) {
    fs::path file = dir / "Levels" / "Bad.json";
    Json doc = Fixture();
    // A stack of 0 is well-formed JSON and a proper integer, so the refusal comes late, after the
    // template has been merged in.
    doc["children"][1]["children"][0]["components"][0]["stack"] = 0;
    // Indenting by 4 differs from what FormatJson writes, so even a rewrite with equal values
    // would show in the comparison below.
    const std::string text = doc.dump(4);
    std::ofstream(file, std::ios::binary) << text;
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    std::string error;
    EXPECT_FALSE(ValidateLevelFile(file.string(), templates, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(ReadAll(file), text);
}

TEST(Check, ShippedLevelsAllPass) {
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    CheckReport report = CheckLevels(std::string(STACKWAY_ASSETS_DIR) + "/Levels", templates, SolveOptions{});
    // Puts each failing level in the test output before the count below can end the test.
    for (const std::string& f : report.failures) ADD_FAILURE() << f;
    ASSERT_EQ(report.levels.size(), 75u);
    // Level 0 teaches the swipe; pick-ups come by level 3; the set grows harder.
    EXPECT_EQ(report.levels[0].solve.solution.size(), 1u);
    EXPECT_EQ(report.levels[0].pickups, 0);
    // Starts past the limit tested below, so a set without any pick-up fails as well.
    int firstPickup = 75;
    for (const LevelStats& s : report.levels) {
        if (s.pickups > 0) firstPickup = std::min(firstPickup, s.number);
    }
    EXPECT_LE(firstPickup, 3);
    // Running sums for the correlation of level number with difficulty. n is fixed at 75, which
    // the assertion on the number of levels has already secured.
    double n = 75, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const LevelStats& s : report.levels) {
        sx += s.number, sy += s.difficulty, sxx += s.number * s.number;
        syy += s.difficulty * s.difficulty, sxy += s.number * s.difficulty;
    }
    // Pearson's coefficient, between -1 and 1. If all difficulties were equal the division would
    // be 0 by 0, and the comparison with the resulting NaN fails the test, as it should.
    double corr = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    EXPECT_GT(corr, 0.9) << "difficulty should rise across the set";
}

TEST(Check, ASearchCutShortIsUndecidedNotUnsolvable) {
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    SolveOptions tiny;
    // Ten states are too few for at least part of the shipped set, though its levels can be
    // solved.
    tiny.maxStates = 10;
    CheckReport report = CheckLevels(std::string(STACKWAY_ASSETS_DIR) + "/Levels", templates, tiny);
    // Without this, an empty list would let the loop below pass having checked nothing.
    ASSERT_FALSE(report.failures.empty());
    for (const std::string& f : report.failures) {
        EXPECT_EQ(f.find("not solvable"), std::string::npos) << f;
        EXPECT_NE(f.find(": undecided: gave up after"), std::string::npos) << f;
    }
}

TEST(Check, ReportsAMissingOrBrokenSet) {
    TemplateCache templates(STACKWAY_ASSETS_DIR);
    // The fixtures directory holds Small.json but not the numbered files a level set is made of.
    CheckReport report =
        CheckLevels(std::string(STACKWAY_FIXTURES_DIR) + "/levels", templates, SolveOptions{});
    EXPECT_EQ(report.failures.size(), 75u);  // one line per missing template
    EXPECT_NE(report.failures[0].find("Level0.json: missing"), std::string::npos) << report.failures[0];
}

}  // namespace
}  // namespace sw::tools
