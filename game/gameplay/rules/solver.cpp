// The level solver; see solver.h.
#include "game/gameplay/rules/solver.h"

#include <array>
#include <bit>
#include <deque>
#include <limits>
#include <sstream>

namespace sw::rules {

using rules::BoardState;
using rules::Direction;
using rules::MoveRules;

namespace {

using Bits = std::array<std::uint64_t, 4>;

bool Test(const Bits& b, int i) { return (b[static_cast<size_t>(i) >> 6] >> (i & 63)) & 1u; }
void Set(Bits& b, int i) { b[static_cast<size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63); }

// Runs travel completions after the swipe returns, as a tween would later.
class QueuePresenter : public rules::MovePresenter {
public:
    void TravelTo(int, std::function<void()> onComplete) override {
        if (onComplete) pending.push_back(std::move(onComplete));
    }
    void AvatarAddStack(int n) override {
        if (n > maxStack) maxStack = n;
    }
    void Drain() {
        // Completions never queue more travels, but index anyway in case they do.
        for (size_t i = 0; i < pending.size(); ++i) pending[i]();
        pending.clear();
    }
    std::vector<std::function<void()>> pending;
    int maxStack = 0;
};

struct Node {
    Bits filled{};
    std::uint16_t pos = 0;
    std::int32_t stack = 0;  // a level may start with more cubes than 16 bits hold
    std::int32_t parent = -1;
    std::int32_t depth = 0;
    std::uint8_t dir = 0;
    double paths = 0;  // shortest paths from the start to here
};

constexpr std::int32_t kNone = -1, kLoss = -2, kWin = -3;

std::uint64_t Hash(const Bits& b, int pos) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(pos);
    for (std::uint64_t w : b) {
        h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

// Open addressing over node indices. Each slot keeps the upper half of the
// state's hash beside the index, so a probe that misses is decided without
// touching the node; a rehash walks the nodes in order rather than the slots.
class StateTable {
public:
    explicit StateTable(std::vector<Node>& nodes) : nodes(nodes) { slots.assign(1 << 12, Slot{}); }
    // Index of the state, or -1 with `slot` set where to insert it.
    std::int32_t Find(const Bits& b, int pos, size_t& slot, std::uint64_t& hash) const {
        hash = Hash(b, pos);
        size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& sl = slots[i];
            if (sl.index < 0) {
                slot = i;
                return -1;
            }
            if (sl.tag != static_cast<std::uint32_t>(hash >> 32)) continue;
            const Node& n = nodes[static_cast<size_t>(sl.index)];
            if (n.pos == pos && n.filled == b) return sl.index;
        }
    }
    void Insert(size_t slot, std::int32_t index, std::uint64_t hash) {
        slots[slot] = Slot{index, static_cast<std::uint32_t>(hash >> 32)};
        if (++count * 2 > slots.size()) Grow();
    }

private:
    struct Slot {
        std::int32_t index = -1;
        std::uint32_t tag = 0;
    };
    void Grow() {
        slots.assign(slots.size() * 2, Slot{});
        size_t mask = slots.size() - 1;
        for (size_t v = 0; v < count; ++v) {
            const Node& n = nodes[v];
            std::uint64_t h = Hash(n.filled, n.pos);
            size_t i = h & mask;
            while (slots[i].index >= 0) i = (i + 1) & mask;
            slots[i] = Slot{static_cast<std::int32_t>(v), static_cast<std::uint32_t>(h >> 32)};
        }
    }
    std::vector<Node>& nodes;
    std::vector<Slot> slots;
    size_t count = 0;
};

std::string CellText(Vec2 c) {
    std::ostringstream s;
    s << "(" << c.x << ", " << c.y << ")";
    return s.str();
}

// Tiles that some slide from a reachable stopping tile crosses; slides do not
// depend on what is filled, so this bounds every play.
std::vector<bool> SlideCover(const BoardState& b, int startTile) {
    const size_t n = b.tiles.size();
    std::vector<bool> stop(n, false), cover(n, false);
    std::deque<int> queue{startTile};
    stop[static_cast<size_t>(startTile)] = cover[static_cast<size_t>(startTile)] = true;
    while (!queue.empty()) {
        int t = queue.front();
        queue.pop_front();
        for (Direction d : rules::kDirections) {
            int last = -1;
            for (int k = 1;; ++k) {
                int next = b.FindTile(b.tiles[static_cast<size_t>(t)].posTile + rules::DirectionStep(d) * float(k));
                if (next < 0) break;
                cover[static_cast<size_t>(next)] = true;
                last = next;
            }
            if (last >= 0 && !stop[static_cast<size_t>(last)]) {
                stop[static_cast<size_t>(last)] = true;
                queue.push_back(last);
            }
        }
    }
    return cover;
}

}  // namespace

SolveResult Solve(const BoardState& startIn, const SolveOptions& options) {
    SolveResult r;
    BoardState base = startIn;
    base.IndexTiles();
    const int n = static_cast<int>(base.tiles.size());
    if (n == 0) return r.reason = "the board has no tiles", r;
    if (n > kMaxSolverTiles) return r.reason = "the board has more than 256 tiles", r;
    const int startTile = base.FindTile(base.currentPos);
    if (startTile < 0) return r.reason = "the starting cell " + CellText(base.currentPos) + " has no tile", r;
    if (base.isFinish || base.isMove) return r.reason = "the board is not at rest", r;

    std::vector<int> origAdd(static_cast<size_t>(n));
    Bits filled0{};
    long long cubes = base.stack;
    int toFill = 0;
    for (int i = 0; i < n; ++i) {
        const auto& t = base.tiles[static_cast<size_t>(i)];
        origAdd[static_cast<size_t>(i)] = t.addStack;
        if (t.isFill) {
            Set(filled0, i);
        } else {
            ++toFill;
            cubes += t.addStack;
        }
    }
    r.maxStack = base.stack;
    if (cubes < toFill) {
        r.status = SolveResult::Status::Unsolvable;
        r.reason = "not enough cubes: the level holds " + std::to_string(cubes) + " (start and pick-ups) for " +
                   std::to_string(toFill) + " tiles to fill";
        return r;
    }
    std::vector<bool> cover = SlideCover(base, startTile);
    for (int i = 0; i < n; ++i) {
        if (!cover[static_cast<size_t>(i)] && !base.tiles[static_cast<size_t>(i)].isFill) {
            r.status = SolveResult::Status::Unsolvable;
            r.reason = "the tile " + CellText(base.tiles[static_cast<size_t>(i)].posTile) + " is crossed by no slide";
            return r;
        }
    }
    std::vector<Node> nodes;
    std::vector<std::array<std::int32_t, 4>> succ;
    StateTable table(nodes);
    nodes.push_back(Node{filled0, static_cast<std::uint16_t>(startTile), base.stack, -1, 0, 0, 1.0});
    succ.push_back({kNone, kNone, kNone, kNone});
    {
        size_t slot = 0;
        std::uint64_t hash = 0;
        table.Find(filled0, startTile, slot, hash);
        table.Insert(slot, 0, hash);
    }

    BoardState board = base;
    QueuePresenter presenter;
    presenter.maxStack = base.stack;
    MoveRules rules(board, presenter);
    std::int32_t winFrom = -1;
    int winDir = 0;
    int winDepth = std::numeric_limits<int>::max();

    // The tile whose fill and pick-up follow from bit i of a state's filled set.
    auto syncTile = [&](int i, const Bits& filled) {
        auto& t = board.tiles[static_cast<size_t>(i)];
        t.isFill = Test(filled, i);
        t.addStack = t.isFill ? (i == startTile ? origAdd[static_cast<size_t>(i)] : 0) : origAdd[static_cast<size_t>(i)];
    };
    for (int i = 0; i < n; ++i) syncTile(i, filled0);
    Bits loaded = filled0;  // what `board` holds; neighbouring states differ in few tiles
    std::vector<bool> wonAt(static_cast<size_t>(n), false);
    size_t wonStates = 0;

    for (size_t head = 0; head < nodes.size(); ++head) {
        const Node cur = nodes[head];
        for (size_t w = 0; w < loaded.size(); ++w) {
            for (std::uint64_t diff = loaded[w] ^ cur.filled[w]; diff; diff &= diff - 1)
                syncTile(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(diff))), cur.filled);
        }
        loaded = cur.filled;
        const int unfilled = n - static_cast<int>(std::popcount(cur.filled[0]) + std::popcount(cur.filled[1]) +
                                                  std::popcount(cur.filled[2]) + std::popcount(cur.filled[3]));
        for (int d = 0; d < 4; ++d) {
            board.currentPos = board.tiles[cur.pos].posTile;
            board.stack = cur.stack;
            board.numberCondition = unfilled;
            board.isFinish = board.isMove = false;
            rules.Move(rules::kDirections[d]);
            presenter.Drain();
            std::int32_t outcome;
            if (board.isFinish && board.stack < 0) {
                outcome = kLoss;
                ++r.lossMoves;
            } else if (board.isFinish) {
                outcome = kWin;
                // Every winning state has the whole board filled, so its tile tells it apart.
                if (int at = board.listSteps.back(); !wonAt[static_cast<size_t>(at)]) {
                    wonAt[static_cast<size_t>(at)] = true;
                    ++wonStates;
                }
                if (cur.depth + 1 < winDepth) {
                    winDepth = cur.depth + 1;
                    winFrom = static_cast<std::int32_t>(head);
                    winDir = d;
                    r.shortestCount = 0;
                }
                if (cur.depth + 1 == winDepth) r.shortestCount += cur.paths;
            } else if (board.listSteps.empty()) {
                outcome = kNone;
            } else {
                Bits next = cur.filled;
                for (int s : board.listSteps) Set(next, s);
                int pos = board.listSteps.back();
                size_t slot = 0;
                std::uint64_t hash = 0;
                std::int32_t found = table.Find(next, pos, slot, hash);
                if (found < 0) {
                    if (nodes.size() >= options.maxStates) {
                        r.status = SolveResult::Status::GaveUp;
                        r.states = nodes.size();
                        r.reason = "gave up after " + std::to_string(nodes.size()) + " states";
                        return r;
                    }
                    found = static_cast<std::int32_t>(nodes.size());
                    nodes.push_back(Node{next, static_cast<std::uint16_t>(pos), board.stack,
                                         static_cast<std::int32_t>(head), cur.depth + 1, static_cast<std::uint8_t>(d),
                                         0});
                    succ.push_back({kNone, kNone, kNone, kNone});
                    table.Insert(slot, found, hash);
                }
                Node& nx = nodes[static_cast<size_t>(found)];
                if (nx.depth == cur.depth + 1) nx.paths += nodes[head].paths;
                outcome = found;
            }
            succ[head][static_cast<size_t>(d)] = outcome;
            // Undo what the move touched, so the next direction starts from `cur`.
            for (int s : board.listSteps) syncTile(s, cur.filled);
        }
    }
    r.states = nodes.size() + wonStates;
    r.maxStack = presenter.maxStack;

    // A state is alive when a win is reachable from it: walk the edges backwards from the winning moves.
    const size_t count = nodes.size();
    std::vector<std::int32_t> revStart(count + 1, 0), rev;
    for (size_t i = 0; i < count; ++i) {
        for (std::int32_t s : succ[i]) {
            if (s >= 0) ++revStart[static_cast<size_t>(s) + 1];
        }
    }
    for (size_t i = 0; i < count; ++i) revStart[i + 1] += revStart[i];
    rev.resize(static_cast<size_t>(revStart[count]));
    {
        std::vector<std::int32_t> fill(revStart.begin(), revStart.end() - 1);
        for (size_t i = 0; i < count; ++i) {
            for (std::int32_t s : succ[i]) {
                if (s >= 0) rev[static_cast<size_t>(fill[static_cast<size_t>(s)]++)] = static_cast<std::int32_t>(i);
            }
        }
    }
    std::vector<bool> alive(count, false);
    std::vector<std::int32_t> stack;
    for (size_t i = 0; i < count; ++i) {
        for (std::int32_t s : succ[i]) {
            if (s == kWin && !alive[i]) {
                alive[i] = true;
                stack.push_back(static_cast<std::int32_t>(i));
            }
        }
    }
    while (!stack.empty()) {
        std::int32_t v = stack.back();
        stack.pop_back();
        for (std::int32_t k = revStart[static_cast<size_t>(v)]; k < revStart[static_cast<size_t>(v) + 1]; ++k) {
            std::int32_t p = rev[static_cast<size_t>(k)];
            if (!alive[static_cast<size_t>(p)]) {
                alive[static_cast<size_t>(p)] = true;
                stack.push_back(p);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) r.deadStates += alive[i] ? 0 : 1;

    if (winFrom < 0) {
        r.status = SolveResult::Status::Unsolvable;
        r.reason = "no sequence of swipes fills every tile (" + std::to_string(count) +
                   " reachable states, every one a dead end)";
        return r;
    }
    r.status = SolveResult::Status::Solved;
    std::vector<Direction> path{rules::kDirections[winDir]};
    for (std::int32_t v = winFrom; nodes[static_cast<size_t>(v)].parent >= 0; v = nodes[static_cast<size_t>(v)].parent)
        path.push_back(rules::kDirections[nodes[static_cast<size_t>(v)].dir]);
    r.solution.assign(path.rbegin(), path.rend());
    return r;
}

std::string Replay(BoardState board, const std::vector<Direction>& moves) {
    board.IndexTiles();
    QueuePresenter presenter;
    MoveRules rules(board, presenter);
    for (size_t i = 0; i < moves.size(); ++i) {
        rules.Move(moves[i]);
        presenter.Drain();
        if (board.isFinish) {
            if (board.stack < 0) return "lost at move " + std::to_string(i + 1);
            return i + 1 == moves.size() ? "won" : "won at move " + std::to_string(i + 1) + " of " +
                                                       std::to_string(moves.size());
        }
    }
    return "not finished";
}

std::string SolutionText(const std::vector<Direction>& moves) {
    std::string s;
    for (Direction d : moves) {
        if (!s.empty()) s += ' ';
        s += rules::DirectionLetter(d);
    }
    return s;
}

}  // namespace sw::rules
