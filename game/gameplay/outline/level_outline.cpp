// Level templates from outlines, and the packed outline's reader.
#include "game/gameplay/outline/level_outline.h"

#include <cstdint>
#include <utility>

#include "game/gameplay/rules/level_model.h"

namespace sw::outline {

namespace {

// Written as text and parsed: the parser is there anyway, and a document built
// member by member costs the web build kilobytes of code.
void AppendCell(std::string& s, Cell c) {
    s += '[';
    s += std::to_string(c.x);
    s += ',';
    s += std::to_string(c.y);
    s += ']';
}

void Separate(std::string& list) {
    list += list.empty() ? '[' : ',';
}

std::string Closed(std::string list) {
    return list.empty() ? "[]" : list + ']';
}

// An instance of `tmpl` named KIND_X_Y on cell c, with its marker component;
// its path from the level's root goes to `paths`.
void Marker(std::string& list, std::string& paths, const char* group, const char* tmpl, const char* kind,
            Cell c, const std::string& component) {
    const std::string name = std::string(kind) + '_' + std::to_string(c.x) + '_' + std::to_string(c.y);
    Separate(list);
    list += R"({"template":")" + std::string(tmpl) + R"(","name":")" + name + R"(","position":[)" +
            std::to_string(c.x) + ",0," + std::to_string(c.y) + R"(],"components":[)" + component + "]}";
    Separate(paths);
    paths += '"' + std::string(group) + '/' + name + '"';
}

}  // namespace

Json LevelTemplate(const LevelOutline& level) {
    std::string walls, picks, obtances, posBoard, squareAdds;
    std::vector<Vec2> wallCells, pickCells;
    for (Cell c : level.walls) {
        std::string component = R"({"type":"Obtance","posObtance":)";
        AppendCell(component, c);
        Marker(walls, obtances, "Obstacles", "Templates/Obstacle", "Wall", c, component + '}');
        Separate(posBoard);
        AppendCell(posBoard, c);
        wallCells.emplace_back(static_cast<float>(c.x), static_cast<float>(c.y));
    }
    for (const Pickup& p : level.pickups) {
        std::string component = R"({"type":"SquareAdd","stack":)" + std::to_string(p.stack) + R"(,"pos":)";
        AppendCell(component, p.cell);
        Marker(picks, squareAdds, "Pickups", "Templates/SquareAdd", "Pick", p.cell, component + '}');
        pickCells.emplace_back(static_cast<float>(p.cell.x), static_cast<float>(p.cell.y));
    }
    const Vec3 avatar(static_cast<float>(level.player.x), 0, static_cast<float>(level.player.y));
    const rules::BoardLayout layout = rules::DeriveBoard(wallCells, pickCells, avatar);
    std::string posRoad, size, player;
    for (Vec2 c : layout.posRoad) {
        Separate(posRoad);
        AppendCell(posRoad, {static_cast<int>(c.x), static_cast<int>(c.y)});
    }
    AppendCell(size, {static_cast<int>(layout.sizeBoard.x), static_cast<int>(layout.sizeBoard.y)});
    AppendCell(player, level.player);
    const std::string text =
        R"({"name":)" + Json(level.name).dump() + R"(,"components":[{"type":"LevelData","obtances":)" +
        Closed(obtances) + R"(,"sizeBoard":)" + size + R"(,"posBoard":)" + Closed(posBoard) +
        R"(,"posRoad":)" + Closed(posRoad) + R"(,"squareAdds":)" + Closed(squareAdds) +
        R"(,"player":"Player","playerPos":)" + player + R"(,"startStack":)" +
        std::to_string(level.startStack) + R"(}],"children":[{"name":"Obstacles","children":)" +
        Closed(walls) + R"(},{"name":"Pickups","children":)" + Closed(picks) +
        R"(},{"template":"Templates/Player","name":"Player","position":[)" + std::to_string(level.player.x) +
        ",0," + std::to_string(level.player.y) + "]}]}";
    return Json::parse(text);
}

namespace {

// Reads the packed bytes front to back; the first failure is kept.
class Reader {
public:
    explicit Reader(std::string_view b) : bytes_(b) {}

    bool Byte(int& out, const char* field) {
        if (at_ >= bytes_.size()) return Fail(field, "the file ends inside it");
        out = static_cast<unsigned char>(bytes_[at_++]);
        return true;
    }
    bool Varint(int& out, const std::string& field) {
        uint64_t v = 0;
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
        if (bytes_.size() - at_ < n) return Fail(field, "the file ends inside it");
        out.assign(bytes_.substr(at_, n));
        at_ += n;
        return true;
    }
    bool Bits(size_t n, std::vector<bool>& out, const char* field) {
        std::string packed;
        if (!Text((n + 7) / 8, packed, field)) return false;
        out.resize(n);
        for (size_t i = 0; i < n; ++i) out[i] = (static_cast<unsigned char>(packed[i / 8]) >> (i % 8)) & 1;
        return true;
    }
    bool Cell(outline::Cell& c, const char* field) { return Byte(c.x, field) && Byte(c.y, field); }
    size_t Left() const { return bytes_.size() - at_; }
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
    if (!r.Text(4, magic, "") || magic != "SWL1") return r.Fail("", "not a packed level (no SWL1 header)");
    int n = 0, w = 0, h = 0;
    if (!r.Byte(n, "name") || !r.Text(static_cast<size_t>(n), level.name, "name")) return false;
    if (!r.Varint(level.startStack, "startStack") || !r.Cell(level.player, "player")) return false;
    std::vector<bool> wall;
    if (!r.Byte(w, "walls") || !r.Byte(h, "walls") || !r.Bits(static_cast<size_t>(w * h), wall, "walls"))
        return false;
    for (int i = 0; i < w * h; ++i)
        if (wall[static_cast<size_t>(i)]) level.walls.push_back({i / h, i % h});
    if (!r.Byte(n, "pickups")) return false;
    level.pickups.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string at = "pickups[" + std::to_string(i) + "]";
        Pickup& p = level.pickups[static_cast<size_t>(i)];
        if (!r.Cell(p.cell, at.c_str()) || !r.Varint(p.stack, at + ".stack")) return false;
    }
    if (r.Left()) return r.Fail("pickups", std::to_string(r.Left()) + " bytes after the last pick-up");
    return true;
}

}  // namespace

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
