// The level solver; see solver.h.
#include "game/gameplay/rules/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "engine/core/number_text.h"

namespace sw::rules {

namespace {

using Bits = std::array<std::uint64_t, 4>;
// A byte a flag: the bit-packed vector<bool> is slower to index and several times the code.
using Flags = std::vector<std::uint8_t>;

bool Test(const Bits& b, int i) {
    return (b[static_cast<size_t>(i) >> 6] >> (i & 63)) & 1u;
}
void Set(Bits& b, int i) {
    b[static_cast<size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63);
}

// Runs travel completions after the swipe returns, as a tween would later.
class QueuePresenter : public MovePresenter {
public:
    void TravelTo(int, Callback<void()> onComplete) override {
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
    std::vector<Callback<void()>> pending;
    int maxStack = 0;
};

// 48 bytes: the largest shipped level reaches a quarter of a million of them.
struct Node {
    Bits filled{};
    std::uint16_t pos = 0;
    std::uint8_t dir = 0;
    std::int32_t stack = 0;  // a level may start with more cubes than 16 bits hold
    std::int32_t parent = -1;
    std::int32_t depth = 0;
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
    explicit StateTable(std::vector<Node>& nodes) : nodes(nodes) { Clear(); }
    // Empty again; the slots' memory stays for the next search.
    void Clear() {
        slots.assign(1 << 12, Slot{});
        count = 0;
    }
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
    size_t Bytes() const { return slots.capacity() * sizeof(Slot); }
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
    // As a stream writes a float.
    return "(" + FormatGeneral(c.x) + ", " + FormatGeneral(c.y) + ")";
}

// Tiles that some slide from a reachable stopping tile crosses; slides do not
// depend on what is filled, so this bounds every play. `stop` and `queue` are
// scratch, kept by the caller so a search after every move allocates nothing.
void SlideCover(const BoardState& b, int startTile, Flags& cover, Flags& stop, std::vector<int>& queue) {
    const size_t n = b.tiles.size();
    stop.assign(n, 0);
    cover.assign(n, 0);
    queue.assign(1, startTile);
    stop[static_cast<size_t>(startTile)] = cover[static_cast<size_t>(startTile)] = true;
    for (size_t head = 0; head < queue.size(); ++head) {
        int t = queue[head];
        for (Direction d : kDirections) {
            int last = -1;
            for (int k = 1;; ++k) {
                int next = b.FindTile(b.tiles[static_cast<size_t>(t)].posTile + DirectionStep(d) * float(k));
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
}

// Full searches (every state, path counts, dead states) and the words for why a
// search found no win serve the level tools and the headless runs. The browser
// only ever asks for the first win and shows no reason, so its build leaves both out.
#ifdef __EMSCRIPTEN__
constexpr bool kToolDetail = false;
#else
constexpr bool kToolDetail = true;
#endif

template <class Text>
void Explain(std::string& reason, Text&& text) {
    if constexpr (kToolDetail) reason = text();
}

}  // namespace

struct Search::Impl {
    SolveOptions options;
    bool Full() const { return kToolDetail && !options.firstWin; }
    void Take(const SolveOptions& o) {
        options = o;
        if (!kToolDetail) options.firstWin = true;
    }
    SolveResult r;
    bool done = false;
    int n = 0;
    int startTile = 0;
    std::vector<int> origAdd;
    std::vector<Node> nodes;
    std::vector<double> paths;  // shortest paths from the start to each node; full searches only
    std::vector<std::array<std::int32_t, 4>> succ;  // full searches only
    StateTable table{nodes};
    BoardState board;
    QueuePresenter presenter;
    MoveRules rules{board, presenter};
    std::int32_t winFrom = -1;
    int winDir = 0;
    int winDepth = std::numeric_limits<int>::max();
    Bits loaded{};  // what `board` holds; neighbouring states differ in few tiles
    Flags wonAt;
    size_t wonStates = 0;
    size_t head = 0;
    Flags alive;              // full searches, once ended
    BoardState start;         // as given, for ForEachState
    Flags cover, coverStops;  // SlideCover's
    std::vector<int> coverQueue;

    // The tile whose fill and pick-up follow from bit i of a state's filled set.
    void SyncTile(int i, const Bits& filled) {
        auto& t = board.tiles[static_cast<size_t>(i)];
        t.isFill = Test(filled, i);
        t.addStack = t.isFill ? (i == startTile ? origAdd[static_cast<size_t>(i)] : 0)
                              : origAdd[static_cast<size_t>(i)];
    }
    void Begin(const BoardState& startIn);
    void Reset();
    bool Expand();  // one state; false when the search ended
    void Finish();
    void CountAlive();
};

// Back to before Begin; every container keeps its memory.
void Search::Impl::Reset() {
    r.status = SolveResult::Status::Invalid;
    r.reason.clear();
    r.solution.clear();
    r.states = r.deadStates = r.lossMoves = 0;
    r.shortestCount = 0;
    r.maxStack = 0;
    done = false;
    n = startTile = 0;
    nodes.clear();
    paths.clear();
    succ.clear();
    table.Clear();
    presenter.pending.clear();
    presenter.maxStack = 0;
    winFrom = -1;
    winDir = 0;
    winDepth = std::numeric_limits<int>::max();
    loaded = {};
    wonStates = 0;
    head = 0;
    alive.clear();
}

void Search::Impl::Begin(const BoardState& startIn) {
    done = true;
    start = startIn;
    board = startIn;
    board.IndexTiles();
    n = static_cast<int>(board.tiles.size());
    if (n == 0) return Explain(r.reason, [] { return "the board has no tiles"; });
    if (n > kMaxSolverTiles) return Explain(r.reason, [] { return "the board has more than 256 tiles"; });
    startTile = board.FindTile(board.currentPos);
    if (startTile < 0)
        return Explain(r.reason,
                       [&] { return "the starting cell " + CellText(board.currentPos) + " has no tile"; });
    if (board.isFinish || board.isMove) return Explain(r.reason, [] { return "the board is not at rest"; });

    origAdd.resize(static_cast<size_t>(n));
    Bits filled0{};
    long long cubes = board.stack;
    int toFill = 0;
    for (int i = 0; i < n; ++i) {
        const auto& t = board.tiles[static_cast<size_t>(i)];
        origAdd[static_cast<size_t>(i)] = t.addStack;
        if (t.isFill) {
            Set(filled0, i);
        } else {
            ++toFill;
            cubes += t.addStack;
        }
    }
    r.maxStack = board.stack;
    if (cubes < toFill) {
        r.status = SolveResult::Status::Unsolvable;
        Explain(r.reason, [&] {
            return "not enough cubes: the level holds " + std::to_string(cubes) +
                   " (start and pick-ups) for " + std::to_string(toFill) + " tiles to fill";
        });
        return;
    }
    SlideCover(board, startTile, cover, coverStops, coverQueue);
    for (int i = 0; i < n; ++i) {
        if (!cover[static_cast<size_t>(i)] && !board.tiles[static_cast<size_t>(i)].isFill) {
            r.status = SolveResult::Status::Unsolvable;
            Explain(r.reason, [&] {
                return "the tile " + CellText(board.tiles[static_cast<size_t>(i)].posTile) +
                       " is crossed by no slide";
            });
            return;
        }
    }
    done = false;
    nodes.push_back(Node{filled0, static_cast<std::uint16_t>(startTile), 0, board.stack, -1, 0});
    if (Full()) {
        paths.push_back(1.0);
        succ.push_back({kNone, kNone, kNone, kNone});
    }
    size_t slot = 0;
    std::uint64_t hash = 0;
    table.Find(filled0, startTile, slot, hash);
    table.Insert(slot, 0, hash);
    presenter.maxStack = board.stack;
    for (int i = 0; i < n; ++i) SyncTile(i, filled0);
    loaded = filled0;
    wonAt.assign(static_cast<size_t>(n), 0);
}

bool Search::Impl::Expand() {
    if (head >= nodes.size()) return false;
    const bool full = Full();
    const Node cur = nodes[head];
    for (size_t w = 0; w < loaded.size(); ++w) {
        for (std::uint64_t diff = loaded[w] ^ cur.filled[w]; diff; diff &= diff - 1)
            SyncTile(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(diff))), cur.filled);
    }
    loaded = cur.filled;
    const int unfilled = n - static_cast<int>(std::popcount(cur.filled[0]) + std::popcount(cur.filled[1]) +
                                              std::popcount(cur.filled[2]) + std::popcount(cur.filled[3]));
    for (int d = 0; d < 4; ++d) {
        board.currentPos = board.tiles[cur.pos].posTile;
        board.stack = cur.stack;
        board.numberCondition = unfilled;
        board.isFinish = board.isMove = false;
        rules.Move(kDirections[d]);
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
            if (cur.depth + 1 == winDepth && full) r.shortestCount += paths[head];
            // Breadth first: no later state wins in fewer moves.
            if (!full) {
                r.shortestCount = 1;
                return false;
            }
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
                    Explain(r.reason,
                            [&] { return "gave up after " + std::to_string(nodes.size()) + " states"; });
                    done = true;
                    return false;
                }
                found = static_cast<std::int32_t>(nodes.size());
                nodes.push_back(Node{next, static_cast<std::uint16_t>(pos), static_cast<std::uint8_t>(d),
                                     board.stack, static_cast<std::int32_t>(head), cur.depth + 1});
                if (full) {
                    paths.push_back(0);
                    succ.push_back({kNone, kNone, kNone, kNone});
                }
                table.Insert(slot, found, hash);
            }
            if (full && nodes[static_cast<size_t>(found)].depth == cur.depth + 1)
                paths[static_cast<size_t>(found)] += paths[head];
            outcome = found;
        }
        if (full) succ[head][static_cast<size_t>(d)] = outcome;
        // Undo what the move touched, so the next direction starts from `cur`.
        for (int s : board.listSteps) SyncTile(s, cur.filled);
    }
    ++head;
    return true;
}

// A state is alive when a win is reachable from it: walk the edges backwards from the winning moves.
void Search::Impl::CountAlive() {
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
                if (s >= 0)
                    rev[static_cast<size_t>(fill[static_cast<size_t>(s)]++)] = static_cast<std::int32_t>(i);
            }
        }
    }
    alive.assign(count, 0);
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
        for (std::int32_t k = revStart[static_cast<size_t>(v)]; k < revStart[static_cast<size_t>(v) + 1];
             ++k) {
            std::int32_t p = rev[static_cast<size_t>(k)];
            if (!alive[static_cast<size_t>(p)]) {
                alive[static_cast<size_t>(p)] = true;
                stack.push_back(p);
            }
        }
    }
    for (size_t i = 0; i < count; ++i) r.deadStates += alive[i] ? 0 : 1;
}

void Search::Impl::Finish() {
    done = true;
    r.states = nodes.size() + wonStates;
    r.maxStack = presenter.maxStack;
    if (Full()) CountAlive();
    if (winFrom < 0) {
        r.status = SolveResult::Status::Unsolvable;
        Explain(r.reason, [&] {
            return "no sequence of swipes fills every tile (" + std::to_string(nodes.size()) +
                   " reachable states, every one a dead end)";
        });
        return;
    }
    r.status = SolveResult::Status::Solved;
    r.solution.assign(1, kDirections[winDir]);
    for (std::int32_t v = winFrom; nodes[static_cast<size_t>(v)].parent >= 0;
         v = nodes[static_cast<size_t>(v)].parent)
        r.solution.push_back(kDirections[nodes[static_cast<size_t>(v)].dir]);
    std::reverse(r.solution.begin(), r.solution.end());
}

Search::Search(const BoardState& start, const SolveOptions& options) : impl(std::make_unique<Impl>()) {
    impl->Take(options);
    impl->Begin(start);
}

Search::~Search() = default;

void Search::Restart(const BoardState& start, const SolveOptions& options) {
    impl->Reset();
    impl->Take(options);
    impl->Begin(start);
}

bool Search::Step(size_t count) {
    for (size_t i = 0; i < count && !impl->done; ++i) {
        if (!impl->Expand() && !impl->done) impl->Finish();
    }
    return impl->done;
}

bool Search::Done() const {
    return impl->done;
}

const SolveResult& Search::Result() const {
    return impl->r;
}

size_t Search::MemoryBytes() const {
    return impl->nodes.capacity() * sizeof(Node) + impl->paths.capacity() * sizeof(double) +
           impl->succ.capacity() * sizeof(impl->succ[0]) + impl->table.Bytes();
}

void Search::ForEachState(const std::function<void(const BoardState&, bool winnable)>& visit) const {
    const Impl& s = *impl;
    if (!s.done || s.alive.size() != s.nodes.size()) return;
    BoardState b = s.start;
    b.IndexTiles();
    for (size_t v = 0; v < s.nodes.size(); ++v) {
        const Node& node = s.nodes[v];
        int unfilled = 0;
        for (int i = 0; i < s.n; ++i) {
            auto& t = b.tiles[static_cast<size_t>(i)];
            const bool wasFilled = s.start.tiles[static_cast<size_t>(i)].isFill;
            t.isFill = Test(node.filled, i);
            // A pick-up is taken when its tile is filled during play, never on the tiles filled at the start.
            t.addStack = t.isFill && !wasFilled ? 0 : s.start.tiles[static_cast<size_t>(i)].addStack;
            unfilled += t.isFill ? 0 : 1;
        }
        b.currentPos = b.tiles[node.pos].posTile;
        b.stack = node.stack;
        b.numberCondition = unfilled;
        visit(b, s.alive[v]);
    }
}

void PlayMove(BoardState& board, Direction d) {
    QueuePresenter presenter;
    MoveRules rules(board, presenter);
    rules.Move(d);
    presenter.Drain();
}

SolveResult Solve(const BoardState& start, const SolveOptions& options) {
    Search search(start, options);
    while (!search.Step(std::numeric_limits<size_t>::max())) {
    }
    return search.Result();
}

std::string Replay(BoardState board, const std::vector<Direction>& moves) {
    board.IndexTiles();
    for (size_t i = 0; i < moves.size(); ++i) {
        PlayMove(board, moves[i]);
        if (board.isFinish) {
            if (board.stack < 0) return "lost at move " + std::to_string(i + 1);
            return i + 1 == moves.size()
                       ? "won"
                       : "won at move " + std::to_string(i + 1) + " of " + std::to_string(moves.size());
        }
    }
    return "not finished";
}

std::string SolutionText(const std::vector<Direction>& moves) {
    std::string s;
    for (Direction d : moves) {
        if (!s.empty()) s += ' ';
        s += DirectionLetter(d);
    }
    return s;
}

}  // namespace sw::rules
