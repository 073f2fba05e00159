// Tap resolution for scripts.
#include "platform/headless/ui_tap.h"

#include <cstdlib>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/resources/component_registry.h"

namespace sw::headless {
namespace {

// Turns a script's words into a press on the UI. Tap refreshes the UI frame, takes two numbers as
// a point, and otherwise has ResolveWidget find the object by field chain or scene path; TapAt
// then presses it only if that frame shows it tappable. A field chain starts from the first match
// here: the active scene is searched before the persistent one, and dead or inactive objects and
// disabled behaviours are passed over. Failures come back as text, in `error` or in the outcome's
// reason.
Component* FindActiveComponent(const std::string& type) {
    if (!Engine::HasCurrent()) return nullptr;
    Engine& e = Engine::Current();
    for (Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (const auto& go : scene->objects()) {
            if (!go->IsAlive() || !go->activeInHierarchy()) continue;
            for (const auto& c : go->components()) {
                if (!c->IsAlive() || type != c->TypeName()) continue;
                if (auto* b = KindCast<Behaviour>(c.get()); b && !b->enabled()) continue;
                return c.get();
            }
        }
    return nullptr;
}

// Both events carry pointer id 0, so they read as one finger going down and up at the same spot.
void Press(Vec2 p) {
    Input::Pointer({PointerEvent::Kind::Down, p, 0});
    Input::Pointer({PointerEvent::Kind::Up, p, 0});
}

// Presses the middle of `go` when the frame shows it tappable; else says why not.
TapOutcome TapAt(const UIFrame& frame, GameObject* go) {
    TapOutcome out;
    out.target = UI::PathOf(go);
    const WidgetState st = UI::Query(frame, go);
    out.rect = st.rect;
    out.point = st.center;
    // For a widget that is not pressed, this names what covers it, or the widget itself when it is
    // on top and uncovered.
    out.hit = st.coveredBy.empty() && st.topmost ? out.target : st.coveredBy;
    if (!st.tappable) {
        out.reason = st.reason;
        return out;
    }
    // The raycast names the element under the centre, which need not be `go` itself, so hit can
    // differ from target.
    if (const UIElement* hit = frame.Raycast(st.center)) out.hit = UI::PathOf(hit->object);
    out.pressed = true;
    Press(out.point);
    return out;
}

}  // namespace

// A slash before the first dot makes it a scene path, and so does a prefix that is no registered
// type: "Canvas/Shop.Item" is looked up by path.
bool IsFieldPath(const std::string& arg) {
    const size_t dot = arg.find('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string type = arg.substr(0, dot);
    return type.find('/') == std::string::npos && ComponentRegistry::Find(type) != nullptr;
}

// Walks one .field step at a time, with `current` the object reached and `walked` the part already
// resolved, for the error texts. ShopSkin.listItems[4].buttonBuy starts at the active ShopSkin,
// takes entry 4 of listItems, then buttonBuy on that entry, and returns the game object of what it
// reaches.
GameObject* ResolveFieldPath(const std::string& chain, std::string& error) {
    const size_t dot = chain.find('.');
    const std::string type = chain.substr(0, dot);
    Object* current = FindActiveComponent(type);
    if (!current) {
        error = "no active " + type + " component";
        return nullptr;
    }
    std::string walked = type;
    size_t pos = dot;
    // `pos` stands on the dot before the step to read; npos after the last step ends the walk.
    while (pos != std::string::npos && pos < chain.size()) {
        size_t next = chain.find('.', pos + 1);
        std::string step =
            chain.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        pos = next;
        // -1 stands for a step without an index, which is why a negative one in the script is
        // refused below.
        long index = -1;
        if (size_t br = step.find('['); br != std::string::npos) {
            char* end = nullptr;
            // strtol has to stop at the closing bracket: "[4x]" stops at the x and is refused.
            index = std::strtol(step.c_str() + br + 1, &end, 10);
            if (step.back() != ']' || !end || *end != ']' || index < 0) {
                error = walked + "." + step + ": expected field[index] with a whole index >= 0";
                return nullptr;
            }
            step.resize(br);
        }
        // On an object, the step names a field of one of its components.
        Component* owner = current->AsComponent();
        // A component is searched for its own fields only. On a game object the first component
        // that has the field wins, so a later one with the same field name is not reached.
        const FieldInfo* field = nullptr;
        if (!owner)
            for (const auto& c : static_cast<GameObject*>(current)->components())
                if (const ComponentTypeInfo* info = ComponentRegistry::FindFor(*c);
                    info && info->FindField(step)) {
                    owner = c.get();
                    break;
                }
        if (owner)
            if (const ComponentTypeInfo* info = ComponentRegistry::FindFor(*owner))
                field = info->FindField(step);
        if (!field) {
            error = walked + " has no authored field \"" + step + "\"";
            return nullptr;
        }
        if (!field->HasRefs()) {
            error = walked + "." + step + " is not an object reference";
            return nullptr;
        }
        std::vector<Object*> refs;
        field->Refs(*owner, refs);
        walked += "." + step;
        // Refuses both mismatches, a list without an index and a single reference with one. For a
        // list of 5 the message reads "[0] to [5)", so 4 is the last valid index.
        if (field->IsList() != (index >= 0)) {
            error = walked + (field->IsList()
                                  ? " is a list: give an index, [0] to [" + std::to_string(refs.size()) + ")"
                                  : " is not a list: drop the index");
            return nullptr;
        }
        if (index >= 0) {
            if (static_cast<size_t>(index) >= refs.size()) {
                error = walked + " has " + std::to_string(refs.size()) + " entries: [" +
                        std::to_string(index) + "] is out of range";
                return nullptr;
            }
            walked += "[" + std::to_string(index) + "]";
            current = refs[static_cast<size_t>(index)];
        } else {
            current = refs.empty() ? nullptr : refs[0];
        }
        // Checked at every step, since the next turn of the loop, or the return after it, calls
        // through this pointer.
        if (!current || !current->IsAlive()) {
            error = walked + " is empty (no object)";
            return nullptr;
        }
    }
    if (auto* c = current->AsComponent()) return c->gameObject();
    if (auto* go = current->AsGameObject()) return go;
    error = chain + ": needs at least one .field";
    return nullptr;
}

// The form of `arg` decides alone: a field chain that fails is not tried again as a scene path.
GameObject* ResolveWidget(const std::string& arg, std::string& error) {
    if (IsFieldPath(arg)) return ResolveFieldPath(arg, error);
    GameObject* go = UI::FindByPath(arg);
    if (!go) error = "no object at path \"" + arg + "\"";
    return go;
}

TapOutcome Tap(const std::string& arg) {
    TapOutcome out;
    const UIFrame& frame = UI::Refresh();
    std::istringstream words(arg);
    double x = 0, y = 0;
    // Both numbers must parse and the second must end the text, so "540 1700 x" goes on to the
    // widget lookup. At a reference scale of 0.5, "540 1700" presses pixel 270, 850.
    if (words >> x >> y && words.eof()) {
        const float s = UI::ReferenceScale();
        out.point = {static_cast<float>(x) * s, static_cast<float>(y) * s};
        // A point is pressed whatever lies there; over nothing, hit stays empty and pressed is
        // still true.
        if (const UIElement* hit = frame.Raycast(out.point)) out.hit = UI::PathOf(hit->object);
        out.pressed = true;
        Press(out.point);
        return out;
    }
    GameObject* go = ResolveWidget(arg, out.reason);
    if (!go) return out;
    return TapAt(frame, go);
}

TapOutcome Tap(GameObject* go) {
    return TapAt(UI::Refresh(), go);
}

}  // namespace sw::headless
