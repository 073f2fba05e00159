// Level templates from outlines, and the packed outline's reader.
#include "game/gameplay/outline/level_outline.h"

#include <cstdint>
#include <utility>

#include "game/gameplay/rules/level_model.h"

namespace sw::outline {

namespace {

// The template is written as text and parsed: the parser is there anyway, and a
// document built member by member costs the web build kilobytes of code.
class Writer {
public:
    // Text goes in as it is, without escaping, so a string that may hold quotes has to be turned
    // into JSON before it gets here.
    Writer& operator<<(std::string_view v) {
        text.append(v);
        return *this;
    }
    // The temporary string lives until the end of the full expression, by which time append has
    // copied it.
    Writer& operator<<(int v) { return *this << std::string_view(std::to_string(v)); }
    Writer& operator<<(Cell c) { return *this << "[" << c.x << "," << c.y << "]"; }
    // KIND_X_Y, the name of a marker's object.
    Writer& Name(const char* kind, Cell c) { return *this << kind << "_" << c.x << "_" << c.y; }

    std::string text;
};

// A comma goes before each cell but the first: (2,0) and (3,1) become [[2,0],[3,1]], and an empty
// list becomes [].
void CellList(Writer& w, const std::vector<Cell>& cells) {
    w << "[";
    for (size_t i = 0; i < cells.size(); ++i) w << (i ? "," : "") << cells[i];
    w << "]";
}

// The markers' paths from the level's root ("Obstacles/Wall_2_0").
void PathList(Writer& w, const char* group, const char* kind, const std::vector<Cell>& cells) {
    w << "[";
    // These paths must match the group names in LevelTemplate and the object names from
    // MarkerList; both sides build the last part with Name, so it can't drift apart. The
    // parentheses are needed because Name is a member call and binds tighter than <<.
    for (size_t i = 0; i < cells.size(); ++i)
        (w << (i ? ",\"" : "\"") << group << "/").Name(kind, cells[i]) << "\"";
    w << "]";
}

// The markers' objects: instances of `tmpl` on their cells, each with its marker
// component; a pick-up's gives its stack.
void MarkerList(Writer& w, const char* tmpl, const char* kind, const std::vector<Cell>& cells,
                const std::vector<Pickup>* pickups) {
    w << "[";
    // When pickups is given, it must run parallel to cells: entry i supplies the stack for cell i.
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell c = cells[i];
        (w << (i ? "," : "") << R"({"template":")" << tmpl << R"(","name":")").Name(kind, c);
        // A cell's y becomes the object's z, and the height is 0.
        w << R"(","position":[)" << c.x << ",0," << c.y << R"(],"components":[)";
        if (pickups)
            w << R"({"type":"SquareAdd","stack":)" << (*pickups)[i].stack << R"(,"pos":)";
        else
            w << R"({"type":"Obtance","posObtance":)";
        // Both branches above end on an open key, so this cell becomes the value of either pos or
        // posObtance.
        w << c << "}]}";
    }
    w << "]";
}

Vec2 ToVec2(Cell c) {
    return {static_cast<float>(c.x), static_cast<float>(c.y)};
}

// The cast cuts off fractions (2.9 gives 2), so it is only fit for whole-number cells.
Cell ToCell(Vec2 v) {
    return {static_cast<int>(v.x), static_cast<int>(v.y)};
}

}  // namespace

// Derives the board from the outline, writes the whole template as text and parses it once at the
// end. Walls and pick-ups keep the outline's order in the handle lists and in the child objects
// alike.
Json LevelTemplate(const LevelOutline& level) {
    std::vector<Vec2> wallCells, pickCells;
    std::vector<Cell> picks, road;
    for (Cell c : level.walls) wallCells.push_back(ToVec2(c));
    for (const Pickup& p : level.pickups) {
        picks.push_back(p.cell);
        pickCells.push_back(ToVec2(p.cell));
    }
    const Vec2 avatar = ToVec2(level.player);
    // The avatar's cell is passed as a position on the ground plane, y in z, the same layout as
    // the local position ValidateLevel passes.
    const rules::BoardLayout layout = rules::DeriveBoard(wallCells, pickCells, Vec3(avatar.x, 0, avatar.y));
    for (Vec2 c : layout.posRoad) road.push_back(ToCell(c));
    Writer w;
    // The name is the one free-form string in the template, so it goes through dump to get its
    // quotes and escapes; the rest is fixed text and integers.
    w << R"({"name":)" << Json(level.name).dump() << R"(,"components":[{"type":"LevelData","obtances":)";
    PathList(w, "Obstacles", "Wall", level.walls);
    // posBoard is written straight from the walls, while ValidateLevel stores the one DeriveBoard
    // returns. The two agree only while DeriveBoard hands the obstacle cells back unchanged.
    w << R"(,"sizeBoard":)" << ToCell(layout.sizeBoard) << R"(,"posBoard":)";
    CellList(w, level.walls);
    w << R"(,"posRoad":)";
    CellList(w, road);
    w << R"(,"squareAdds":)";
    PathList(w, "Pickups", "Pick", picks);
    // The player handle is the path of the child named Player that is written last, so the two
    // names must stay equal.
    w << R"(,"player":"Player","playerPos":)" << level.player << R"(,"startStack":)" << level.startStack
      << R"(}],"children":[{"name":"Obstacles","children":)";
    MarkerList(w, "Templates/Obstacle", "Wall", level.walls, nullptr);
    w << R"(},{"name":"Pickups","children":)";
    MarkerList(w, "Templates/SquareAdd", "Pick", picks, &level.pickups);
    w << R"(},{"template":"Templates/Player","name":"Player","position":[)" << level.player.x << ",0,"
      << level.player.y << "]}]}";
    return Json::parse(w.text);
}

namespace {

// Reads the packed bytes front to back; the first failure is kept.
class Reader {
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit Reader(std::string_view b) : bytes_(b) {}

    bool Byte(int& out, const char* field) {
        if (at_ >= bytes_.size()) return Fail(field, "the file ends inside it");
        // Going through unsigned char keeps high bytes positive: 0xFF reads as 255, not -1.
        out = static_cast<unsigned char>(bytes_[at_++]);
        return true;
    }
    // Each byte gives seven bits, lowest group first, and its high bit says that more follow. 300
    // is stored as AC 02: 0x2C is 44, plus 2 shifted by 7, which is 256.
    bool Varint(int& out, const std::string& field) {
        uint64_t v = 0;
        // At most five bytes are read, 35 bits in all, which is why the sum is kept in 64 bits. A
        // fifth byte that still asks for more and a value above INT32_MAX end in the same failure.
        for (int shift = 0; shift < 35; shift += 7) {
            int b = 0;
            if (!Byte(b, field.c_str())) return false;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                if (v > INT32_MAX) break;
                out = static_cast<int>(v);
                return true;
            }
        }
        return Fail(field, "larger than a 32-bit integer");
    }
    bool Text(size_t n, std::string& out, const char* field) {
        // Compares with what is left and not at_ + n with the size: at_ never passes the end, so
        // the subtraction can't wrap.
        if (bytes_.size() - at_ < n) return Fail(field, "the file ends inside it");
        out.assign(bytes_.substr(at_, n));
        at_ += n;
        return true;
    }
    // The type needs its namespace here because this method's own name hides it inside the class.
    bool Cell(outline::Cell& c, const char* field) { return Byte(c.x, field) && Byte(c.y, field); }
    size_t Left() const { return bytes_.size() - at_; }
    // Overwrites whatever was stored before; the first failure is kept because Read stops at once.
    // Returning false lets callers report and leave in one statement.
    bool Fail(std::string f, std::string m) {
        field = std::move(f);
        message = std::move(m);
        return false;
    }

    std::string field, message;

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

bool Read(Reader& r, LevelOutline& level) {
    std::string magic;
    // A failed Text has already stored its own message, which this one replaces, so a file shorter
    // than four bytes is also reported as not being a packed level.
    if (!r.Text(4, magic, "") || magic != "SWL1") return r.Fail("", "not a packed level (no SWL1 header)");
    int n = 0, w = 0, h = 0;
    if (!r.Byte(n, "name") || !r.Text(static_cast<size_t>(n), level.name, "name")) return false;
    if (!r.Varint(level.startStack, "startStack") || !r.Cell(level.player, "player")) return false;
    std::string bits;
    // Bits are rounded up to whole bytes: 3 by 5 is 15 bits, and (15 + 7) / 8 gives 2 bytes. Both
    // sides are single bytes, so the product is at most 65025.
    if (!r.Byte(w, "walls") || !r.Byte(h, "walls") ||
        !r.Text(static_cast<size_t>(w * h + 7) / 8, bits, "walls"))
        return false;
    // With h = 5, bit 7 is the top bit of byte 0 and stands for cell (1, 2). When h is 0 the loop
    // doesn't run, so nothing is divided by it.
    for (int i = 0; i < w * h; ++i)
        if ((static_cast<unsigned char>(bits[static_cast<size_t>(i / 8)]) >> (i % 8)) & 1)
            level.walls.push_back({i / h, i % h});
    if (!r.Byte(n, "pickups")) return false;
    level.pickups.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string at = "pickups[" + std::to_string(i) + "]";
        Pickup& p = level.pickups[static_cast<size_t>(i)];
        if (!r.Cell(p.cell, at.c_str()) || !r.Varint(p.stack, at + ".stack")) return false;
    }
    // Leftover bytes mean the counts and the data disagree, so the level is refused even though
    // every field was read.
    if (r.Left()) return r.Fail("pickups", std::to_string(r.Left()) + " bytes after the last pick-up");
    return true;
}

}  // namespace

// Works on a local level and document, and moves the result into out only after both the reading
// and the parsing have succeeded.
bool UnpackLevel(std::string_view bytes, Json& out, std::string& field, std::string& message) {
    Reader r(bytes);
    LevelOutline level;
    if (!Read(r, level)) {
        field = r.field;
        message = r.message;
        return false;
    }
    Json doc = LevelTemplate(level);
    if (doc.is_discarded()) {  // only a name that is not UTF-8 gets here
        field = "name";
        message = "not valid UTF-8";
        return false;
    }
    out = std::move(doc);
    return true;
}

}  // namespace sw::outline
