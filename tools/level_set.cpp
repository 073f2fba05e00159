// Check, statistics and the generator behind stackway-levels; see level_set.h.
#include "tools/level_set.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "game/gameplay/outline/level_outline.h"

namespace sw::tools {

namespace fs = std::filesystem;

// Returns the size of the first Player component's cubes array and leaves note untouched. A
// template that cannot be loaded, or that has no such array, falls through to the default and
// fills note. An empty array still counts as found and gives a capacity of 0.
int ColumnCapacity(TemplateCache& templates, std::string& note) {
    std::string file, error;
    const Json* player = templates.Get("Templates/Player", file, error);
    if (player && player->is_object() && player->contains("components") &&
        (*player)["components"].is_array()) {
        for (const Json& c : (*player)["components"]) {
            if (c.is_object() && c.value("type", "") == "Player" && c.contains("cubes") &&
                c["cubes"].is_array())
                return static_cast<int>(c["cubes"].size());
        }
    }
    note = "Templates/Player has no cubes list yet: assuming a column of " +
           std::to_string(kDefaultColumnCapacity) + " cubes";
    return kDefaultColumnCapacity;
}

// Gives 0 for anything not solved, so a 0 in the statistics does not mean an easy level. Example:
// 12 moves, a dead share of 0.3 and 4 shortest solutions give 12 * 0.8 / 1.5 = 6.4.
double Difficulty(const SolveResult& r) {
    if (r.status != SolveResult::Status::Solved) return 0;
    // Length sets the scale; dead ends make each move a risk; many equally short
    // answers make the level forgiving.
    double len = static_cast<double>(r.solution.size());
    // The floor of 1 keeps the logarithm at 0 or above, so the divisor in the formula cannot drop
    // below 1.
    double many = std::log2(std::max(1.0, r.shortestCount));
    return len * (0.5 + r.DeadShare()) / (1.0 + 0.25 * many);
}

namespace {

// Solves from the spawn board, so the layout must already be derived. Both callers first turn away
// levels with more than kMaxSolverTiles tiles.
LevelStats StatsOf(const LevelFile& level, int number, const SolveOptions& options) {
    LevelStats s;
    s.number = number;
    s.tiles = static_cast<int>(level.layout.posRoad.size());
    s.pickups = static_cast<int>(level.pickups.size());
    s.width = static_cast<int>(level.layout.sizeBoard.x);
    s.height = static_cast<int>(level.layout.sizeBoard.y);
    s.solve = Solve(level.Spawn(), options);
    s.difficulty = Difficulty(s.solve);
    return s;
}

}  // namespace

// Works in three passes: load and check in level order, solve on several threads, then collect in
// level order. Collecting last is what makes the report independent of which thread finishes
// first.
CheckReport CheckLevels(const std::string& levelsDir, TemplateCache& templates, const SolveOptions& options,
                        const Progress& progress) {
    CheckReport report;
    const int capacity = ColumnCapacity(templates, report.note);
    // Loading shares the template cache, so it stays on this thread; the solves are
    // independent and run on every core. Failures keep level order either way.
    struct Entry {
        std::string file;
        std::vector<std::string> before;  // failures found while loading
        bool solve = false;
        LevelFile level;
        LevelStats stats;
    };
    // Sized once before the threads start and not resized afterwards, so the references the
    // workers hold into it stay valid.
    std::vector<Entry> entries(static_cast<size_t>(rules::kTemplateCount));
    for (int i = 0; i < rules::kTemplateCount; ++i) {
        Entry& e = entries[static_cast<size_t>(i)];
        e.file = (fs::path(levelsDir) / ("Level" + std::to_string(i) + ".json")).string();
        if (!fs::exists(e.file)) {
            e.before.push_back(e.file + ": missing (templates 0 to 74 must all exist)");
            continue;
        }
        std::string error;
        if (!ReadLevelFile(e.file, templates, e.level, error)) {
            e.before.push_back(error);
            continue;
        }
        // Stale fields are a failure but do not stop the solve, because the solver works from the
        // layout derived from the markers and not from the stored fields.
        if (!e.level.DerivedFieldsCurrent())
            e.before.push_back(e.file +
                               ": the derived LevelData fields are stale; run stackway-levels validate");
        if (e.level.layout.posRoad.size() > static_cast<size_t>(kMaxSolverTiles)) {
            e.before.push_back(e.file + ": " + std::to_string(e.level.layout.posRoad.size()) +
                               " tiles, more than the solver handles");
            continue;
        }
        // Like stale fields, a start stack over capacity is reported and the level is still
        // solved, so one run can show further failures of the same file.
        if (e.level.startStack > capacity)
            e.before.push_back(e.file + ": startStack " + std::to_string(e.level.startStack) +
                               " is more than the avatar's column of " + std::to_string(capacity) + " cubes");
        // Reached only by levels that loaded and fit the solver; the passes below skip the rest by
        // this flag.
        e.solve = true;
    }

    std::atomic<int> next{0};
    // Guarded by progressLock, unlike next, which is atomic.
    int done = 0;
    std::mutex progressLock;
    auto worker = [&] {
        // fetch_add hands each index to exactly one thread, so a worker writes its entry's stats
        // without a lock. A thread that draws an index past the end simply stops.
        for (int i; (i = next.fetch_add(1)) < rules::kTemplateCount;) {
            Entry& e = entries[static_cast<size_t>(i)];
            if (e.solve) e.stats = StatsOf(e.level, i, options);
            // The callback may run on any of the threads, but one call at a time. Skipped levels
            // count too, so done passes through every value from 0 to the total less one, while
            // the labels follow finishing order.
            if (progress) {
                std::lock_guard<std::mutex> hold(progressLock);
                progress(done++, rules::kTemplateCount, "Level" + std::to_string(i));
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. The cap
    // of 8 includes the calling thread, which runs worker itself, so at most 7 threads are
    // created.
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    {
        // Plain threads joined by hand: the web toolchain's library has no std::jthread.
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < cores; ++t) pool.emplace_back(worker);
        worker();
        // The joins must come before the collecting loop: they make the stats written by the
        // workers visible to this thread.
        for (std::thread& t : pool) t.join();
    }

    for (Entry& e : entries) {
        report.failures.insert(report.failures.end(), e.before.begin(), e.before.end());
        // Load failures are already copied at this point; an entry that was not solved has only
        // default stats and stays out of report.levels.
        if (!e.solve) continue;
        LevelStats& s = e.stats;
        report.statesExplored += s.solve.states;
        if (s.solve.status != SolveResult::Status::Solved) {
            // A search cut short by --max-states proves nothing about the level.
            const bool gaveUp = s.solve.status == SolveResult::Status::GaveUp;
            report.failures.push_back(e.file + (gaveUp ? ": undecided: " : ": not solvable: ") +
                                      s.solve.reason);
        } else if (s.solve.maxStack > capacity) {
            report.failures.push_back(
                e.file + ": a play reaches a stack of " + std::to_string(s.solve.maxStack) +
                ", more than the avatar's column of " + std::to_string(capacity) + " cubes");
        }
        // Unsolved and over-capacity levels are kept here as well, so their statistics can still
        // be shown. The move empties s, so it has to be the last use.
        report.levels.push_back(std::move(s));
    }
    if (progress) progress(rules::kTemplateCount, rules::kTemplateCount, "done");
    return report;
}

namespace {

// splitmix64: the same numbers on every platform and library, unlike std distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An empty range returns lo without drawing a number. Whether a draw happens shifts all later
    // ones, so changing this changes what a given seed generates.
    int Range(int lo, int hiExclusive) {  // [lo, hi)
        if (hiExclusive <= lo) return lo;
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hiExclusive - lo));
    }

private:
    std::uint64_t state;
};

struct Candidate {
    int w = 0, h = 0;
    std::vector<int> grid;  // 1 walkable, else obstacle; index x * h + y
    int startX = 0, startY = 0;
    // Leaves out the start tile and holds each tile once, at its first visit; PlacePickups uses
    // positions in this list as distances in new tiles.
    std::vector<std::pair<int, int>> order;  // new tiles along the designed solution
    std::vector<std::pair<std::pair<int, int>, int>> pickups;
    int startStack = 1;
};

// Carves a random walk of slides, each running until something stops it. The cell past a slide's
// end is reserved as a blocker, and later slides may not cross it, so earlier slides keep their
// stopping points. Returns false when no tile beyond the start was carved.
bool Carve(const GenerateOptions& o, Rng& rng, Candidate& c) {
    const int W = std::max(1, o.width), H = std::max(1, o.height);
    std::vector<int> g(static_cast<size_t>(W) * H, 0);  // 0 unknown, 1 walk, 2 must stay empty
    auto at = [&](int x, int y) -> int& { return g[static_cast<size_t>(x) * H + y]; };
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H; };
    int x = rng.Range(0, W), y = rng.Range(0, H);
    at(x, y) = 1;
    c.startX = x;
    c.startY = y;
    c.order.clear();
    static const int dx[4] = {0, 0, -1, 1}, dy[4] = {1, -1, 0, 0};
    int last = -1, made = 0;
    for (int attempt = 0; made < o.segments && attempt < o.segments * 20; ++attempt) {
        int d = rng.Range(0, 4);
        // Directions are paired so that d ^ 1 is the opposite: 0 with 1, 2 with 3. A slide along
        // the same axis as the last one goes ahead only one time in three.
        if (last >= 0 && (d == last || (d ^ 1) == last) && rng.Range(0, 3) != 0) continue;  // prefer turns
        std::vector<int> lengths;
        for (int L = 1;; ++L) {
            int cx = x + dx[d] * L, cy = y + dy[d] * L;
            if (!inside(cx, cy) || at(cx, cy) == 2) break;
            // A length is usable only if the slide can stop there: the next cell is off the area
            // or not walkable. If cells 1 and 2 ahead are open and cell 3 is already walkable,
            // length 2 is left out, since the slide would run on.
            int nx = cx + dx[d], ny = cy + dy[d];
            if (!inside(nx, ny) || at(nx, ny) != 1) lengths.push_back(L);
        }
        if (lengths.empty()) continue;
        int L = lengths[static_cast<size_t>(rng.Range(0, static_cast<int>(lengths.size())))];
        bool fresh = false;
        for (int k = 1; k <= L; ++k) {
            int cx = x + dx[d] * k, cy = y + dy[d] * k;
            if (at(cx, cy) != 1) {
                at(cx, cy) = 1;
                c.order.push_back({cx, cy});
                fresh = true;
            }
        }
        int nx = x + dx[d] * (L + 1), ny = y + dy[d] * (L + 1);
        // Cannot overwrite a walkable cell, because lengths admitted only stops whose next cell is
        // not 1.
        if (inside(nx, ny)) at(nx, ny) = 2;
        x += dx[d] * L;
        y += dy[d] * L;
        last = d;
        // A slide over old tiles moves the position but does not count as a segment; the attempt
        // limit ends the loop when no new ground can be reached.
        if (fresh) ++made;
    }
    if (c.order.empty()) return false;
    // Crop to the walkable cells.
    int minX = W, minY = H, maxX = -1, maxY = -1;
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            if (at(i, j) != 1) continue;
            minX = std::min(minX, i), maxX = std::max(maxX, i), minY = std::min(minY, j),
            maxY = std::max(maxY, j);
        }
    }
    c.w = maxX - minX + 1;
    c.h = maxY - minY + 1;
    c.grid.assign(static_cast<size_t>(c.w) * c.h, 0);
    for (int i = 0; i < c.w; ++i) {
        for (int j = 0; j < c.h; ++j)
            c.grid[static_cast<size_t>(i) * c.h + j] = at(i + minX, j + minY) == 1 ? 1 : 0;
    }
    // The start and the order must shift with the crop. With minX = 2, a tile at x = 5 becomes x =
    // 3.
    c.startX -= minX;
    c.startY -= minY;
    for (auto& p : c.order) p = {p.first - minX, p.second - minY};
    return true;
}

// Pick-ups along the designed solution so that it never runs dry: each gives
// the tiles up to the next pick-up, plus the spare cubes.
void PlacePickups(const GenerateOptions& o, Rng& rng, Candidate& c) {
    const int m = static_cast<int>(c.order.size());
    c.pickups.clear();
    std::vector<int> at;
    if (o.gap > 0) {
        // With gap 5 the first pick-up falls at index 3 to 7 and later ones 4 to 8 further on. The
        // upper limit of 9 makes the longest such step 10, the most a pick-up can hold below.
        int lo = std::max(1, o.gap - 2), hi = std::min(9, o.gap + 2);
        for (int p = rng.Range(lo, hi + 1); p < m; p += 1 + rng.Range(lo, hi + 1)) at.push_back(p);
    }
    int spare = o.slack;
    auto give = [&]() {
        int s = spare > 0 ? rng.Range(0, spare + 1) : 0;
        spare -= s;
        return s;
    };
    // Without spare cubes, the stacks add up to the new tiles. With 12 tiles and pick-ups at
    // indices 4 and 9, the start gets 4 and the pick-ups 5 and 3.
    c.startStack = (at.empty() ? m : at[0]) + give();
    for (size_t k = 0; k < at.size(); ++k) {
        int next = k + 1 < at.size() ? at[k + 1] : m;
        int value = next - at[k] + give();
        value = std::clamp(value, 1, 10);
        c.pickups.push_back({c.order[static_cast<size_t>(at[k])], value});
    }
    // Spare cubes that the random shares did not hand out go to the start stack.
    c.startStack = std::max(1, c.startStack + spare);
}

// Turns every cell that is not walkable into a wall, adding an outer line where needed. A fully
// walkable 3 by 4 grid without pick-ups becomes 4 wide with walls at x = 3, and the height stays
// 4.
outline::LevelOutline OutlineOf(const Candidate& c, const std::string& name) {
    outline::LevelOutline level{name, c.startStack, {c.startX, c.startY}, {}, {}};
    bool lastColumnMarked = false, lastRowMarked = false;
    for (int x = 0; x < c.w; ++x) {
        for (int y = 0; y < c.h; ++y) {
            if (c.grid[static_cast<size_t>(x) * c.h + y] == 1) continue;
            lastColumnMarked = lastColumnMarked || x == c.w - 1;
            lastRowMarked = lastRowMarked || y == c.h - 1;
        }
    }
    // Pick-ups are markers too, so one in the last column or row already makes the board reach
    // that far.
    for (const auto& p : c.pickups) {
        lastColumnMarked = lastColumnMarked || p.first.first == c.w - 1;
        lastRowMarked = lastRowMarked || p.first.second == c.h - 1;
    }
    // The board is as wide as its markers reach: a fully walkable last column or
    // row gets a line of walls beyond it.
    // A wall column added on the right also reaches the last row.
    int w = c.w + (lastColumnMarked ? 0 : 1);
    int h = c.h + (lastRowMarked || !lastColumnMarked ? 0 : 1);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // The bounds are tested before the grid is read, since the added column or row has no
            // cells in it.
            bool walk = x < c.w && y < c.h && c.grid[static_cast<size_t>(x) * c.h + y] == 1;
            if (!walk) level.walls.push_back({x, y});
        }
    }
    for (const auto& p : c.pickups) level.pickups.push_back({{p.first.first, p.first.second}, p.second});
    return level;
}

}  // namespace

bool GenerateLevel(const GenerateOptions& o, TemplateCache& templates, GeneratedLevel& out,
                   std::string& error, const Progress& progress) {
    // One number stream serves all tries, so an extra draw in Carve or PlacePickups changes every
    // later candidate of the same seed.
    Rng rng(o.seed);
    bool have = false;
    double bestGap = 0;
    SolveOptions so;
    so.maxStates = o.maxStates;
    int rejected = 0, tooBig = 0, unsolved = 0, overColumn = 0;
    for (int t = 0; t < o.tries; ++t) {
        if (progress) progress(t, o.tries, o.name);
        Candidate c;
        if (!Carve(o, rng, c)) {
            ++rejected;
            continue;
        }
        PlacePickups(o, rng, c);
        Json doc = outline::LevelTemplate(OutlineOf(c, o.name));
        LevelFile level;
        std::string why;
        // The candidate goes through text and the same parser as a level file, so it meets the
        // same checks. A refusal here ends the whole run instead of counting as one failed try.
        if (!ParseLevel(FormatJson(doc), o.name + ".json", templates, level, why)) {
            error = "generated an unreadable candidate: " + why;
            return false;
        }
        if (level.layout.posRoad.size() > static_cast<size_t>(kMaxSolverTiles) ||
            level.startStack > o.capacity) {
            ++rejected;
            continue;
        }
        LevelStats s = StatsOf(level, 0, so);
        if (s.solve.status != SolveResult::Status::Solved) {
            ++(s.solve.status == SolveResult::Status::GaveUp ? tooBig : unsolved);
            continue;
        }
        if (s.solve.maxStack > o.capacity) {
            ++overColumn;
            continue;
        }
        double gap = std::fabs(s.difficulty - o.target);
        // On a tie the earlier candidate stays. With target 10, difficulties of 8.5 and then 11
        // give gaps of 1.5 and 1, so the second replaces the first.
        if (!have || gap < bestGap) {
            ApplyDerivedFields(level);
            out.doc = level.doc;
            out.stats = s;
            bestGap = gap;
            have = true;
        }
    }
    if (progress) progress(o.tries, o.tries, o.name);
    if (!have) {
        error = "no usable candidate in " + std::to_string(o.tries) + " tries (" + std::to_string(rejected) +
                " malformed, " + std::to_string(unsolved) + " unsolvable, " + std::to_string(tooBig) +
                " beyond the state limit, " + std::to_string(overColumn) +
                " over the column); try other sizes or more tries";
        return false;
    }
    return true;
}

}  // namespace sw::tools
