// Level model components.
#include "game/gameplay/level_data.h"

#include <string>

#include "engine/core/log.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rules/level_model.h"

// Offsets are added to the heights the cubes have now, so this is meant to run once per object, as
// Awake does; another call would raise them again. With stack 3 and cubes authored at height 0,
// they end at 0, 0.1 and 0.2.
void SquareAdd::SetCubes() {
    float offset = 0;
    sw::GameObject* top = nullptr;
    for (int i = 0; i < stack && i < static_cast<int>(cubes.size()); ++i) {
        auto* cube = cubes[static_cast<size_t>(i)].Get();
        // An empty handle adds no offset, so the cubes above it close the gap: with the second of
        // three missing, the third is raised by 0.1.
        if (!cube) continue;
        cube->SetActive(true);
        sw::Vec3 p = cube->transform()->localPosition();
        cube->transform()->SetLocalPosition({p.x, p.y + offset, p.z});
        offset += kCubeSpacing;
        top = cube;
    }
    // Too few cubes is only a warning: stack 5 with 3 cubes shows three, and the label still reads
    // 5.
    if (stack > static_cast<int>(cubes.size()))
        sw::Log::Warning("SquareAdd \"{0}\": stack {1} but only {2} cubes", gameObject()->Name(), stack,
                         cubes.size());
    auto* label = text.Get();
    if (!label) return;
    label->text = std::to_string(stack);
    float h = top ? top->transform()->position().y : transform()->position().y;
    label->transform()->SetLocalPosition({0, h + kLabelLift, 0});
}

// Since addStack is kept, a second call returns the same number; clearing it once the pick-up is
// taken is up to the caller.
int TileBoard::AddStack() {
    if (auto* obj = squareAddObj.Get()) obj->SetActive(false);
    return addStack;
}

// Starts by emptying the derived fields, so running it again replaces the lists and doesn't append
// to them. startStack is authored and is not touched.
void LevelData::ValidateLevel() {
    obtances.clear();
    posBoard.clear();
    posRoad.clear();
    squareAdds.clear();
    player.Reset();

    std::vector<sw::Vec2> obstacleCells, pickupCells;
    for (auto* o : gameObject()->GetComponentsInChildren<Obtance>()) {
        obtances.emplace_back(o);
        obstacleCells.push_back(o->posObtance);
    }
    for (auto* s : gameObject()->GetComponentsInChildren<SquareAdd>()) {
        squareAdds.emplace_back(s);
        pickupCells.push_back(s->pos);
    }
    // Without an avatar the player handle is null and the origin is passed on as its position.
    auto* avatar = gameObject()->GetComponentInChildren<Player>();
    player = avatar;
    sw::Vec3 avatarLocal = avatar ? avatar->transform()->localPosition() : sw::Vec3{};

    // LevelTemplate calls the same function, which keeps authored and outline-built levels on one
    // set of rules.
    auto layout = sw::rules::DeriveBoard(obstacleCells, pickupCells, avatarLocal);
    sizeBoard = layout.sizeBoard;
    posBoard = std::move(layout.posBoard);
    posRoad = std::move(layout.posRoad);
    playerPos = layout.playerPos;
}

// Missing keys are accepted and leave their defaults; the first malformed value gives null, and
// the partly filled object is dropped.
std::shared_ptr<sw::Asset> LevelHardData::FromJson(const sw::Json& j, sw::LoadError& error) {
    auto readVec2 = [&](const sw::Json& v, const std::string& field, sw::Vec2& out) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            error.field = field;
            error.message = "expected [x, y]";
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>()};
        return true;
    };
    auto readList = [&](const char* name, std::vector<sw::Vec2>& out) {
        if (!j.contains(name)) return true;
        const auto& a = j[name];
        if (!a.is_array()) {
            error.field = name;
            error.message = "expected a list of [x, y]";
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            sw::Vec2 v;
            // The index goes into the field name, so a bad third entry is reported as tilePos[2].
            if (!readVec2(a[i], std::string(name) + "[" + std::to_string(i) + "]", v)) return false;
            out.push_back(v);
        }
        return true;
    };
    // Checked before the key lookups, which need an object. The field stays unset because the
    // document as a whole is at fault.
    if (!j.is_object()) {
        error.message = "expected an object";
        return nullptr;
    }
    auto data = std::make_shared<LevelHardData>();
    if (j.contains("sizeBoard") && !readVec2(j["sizeBoard"], "sizeBoard", data->sizeBoard)) return nullptr;
    if (!readList("tilePos", data->tilePos) || !readList("boderPos", data->boderPos)) return nullptr;
    return data;
}
