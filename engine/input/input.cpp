// Per-frame input state and swipe recognition.
#include "engine/input/input.h"

#include <cmath>
#include <iterator>
#include <set>

#include "engine/core/services.h"

namespace sw {

namespace {
// Keeps the input of the current frame in one service object that the static Input calls read and
// write. The platform calls BeginFrame to empty the per-frame lists, then feeds keys, pointers and
// wheel; held keys, the pointer and a gesture under way carry over between frames. Each pointer
// event is recorded first, then offered to the press filter if it is a press, and reaches the
// swipe recognizer only when its pointer was not taken.
struct InputState {
    // Room for a frame's events up front: a player's first swipe allocates nothing.
    InputState() {
        swipes.reserve(4);
        pointerEvents.reserve(32);
        wheelEvents.reserve(8);
    }
    std::set<Key> held, wentDown;
    Vec2 pointer{};
    bool pointerDown = false;
    std::vector<SwipeDirection> swipes;
    std::vector<PointerEvent> pointerEvents;
    std::vector<WheelEvent> wheelEvents;
    SwipeRecognizer recognizer;
    // Pointers whose press the UI took: their moves and release skip the recognizer.
    std::set<int> takenPointers;
};
// Held apart from InputState, so Input::Reset, which replaces that object whole, leaves the
// installed filter in place.
struct Filtering {
    Input::PressFilter filter;
};
Input::PressFilter& Filter() {
    return Services::Current().Get<Filtering>().filter;
}
InputState& State() {
    return Services::Current().Get<InputState>();
}

struct KeyName {
    const char* name;
    Key key;
};
constexpr KeyName kKeyNames[] = {{"up", Key::Up},       {"down", Key::Down},     {"left", Key::Left},
                                 {"right", Key::Right}, {"w", Key::W},           {"a", Key::A},
                                 {"s", Key::S},         {"d", Key::D},           {"space", Key::Space},
                                 {"enter", Key::Enter}, {"escape", Key::Escape}, {"r", Key::R},
                                 {"m", Key::M},         {"tab", Key::Tab}};
}  // namespace

Key KeyFromName(const std::string& name) {
    std::string lower;
    // Case is folded, so "ESCAPE" finds Escape. The unsigned char cast matters because tolower is
    // undefined for negative values.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& k : kKeyNames)
        if (lower == k.name) return k.key;
    return Key::None;
}

const char* SwipeName(SwipeDirection d) {
    const auto i = static_cast<size_t>(d);
    // A value outside the table reads as "up" instead of indexing past it.
    return i < std::size(kDirectionNames) ? kDirectionNames[i] : "up";
}

bool SwipeFromName(const std::string& name, SwipeDirection& out) {
    // The index becomes the enum value, so the table and SwipeDirection must keep the same order.
    // Unlike KeyFromName, case must match.
    for (size_t i = 0; i < std::size(kDirectionNames); ++i)
        if (name == kDirectionNames[i]) {
            out = static_cast<SwipeDirection>(i);
            return true;
        }
    return false;
}

bool SwipeRecognizer::Feed(const PointerEvent& e, SwipeDirection& out) {
    switch (e.kind) {
        case PointerEvent::Kind::Down:
            // Only a press with no other pointer down starts a gesture and clears voided_.
            if (down_++ == 0) {
                voided_ = false;
                id_ = e.id;
                start_ = e.position;
            } else {
                voided_ = true;
            }
            return false;
        case PointerEvent::Kind::Move:
            return false;
        case PointerEvent::Kind::Cancel:
            // The count still drops on a cancel, so a later press can find it at zero and begin
            // anew.
            if (down_ > 0) --down_;
            voided_ = true;
            return false;
        case PointerEvent::Kind::Up:
            break;
    }
    if (down_ == 0) return false;  // an up without its down (pressed before we looked)
    --down_;
    // A release by a pointer other than the one that began the gesture ends its chance too.
    if (voided_ || e.id != id_) {
        voided_ = true;
        return false;
    }
    voided_ = true;  // one swipe per press
    // From (100,200) to (150,190) gives d = (50,-10), about 51 long: past a minDistance of 32 and
    // wider than tall, so Right. Equal axes count as vertical.
    Vec2 d = e.position - start_;
    if (d.Magnitude() < minDistance) return false;
    if (std::fabs(d.x) > std::fabs(d.y)) {
        out = d.x > 0 ? SwipeDirection::Right : SwipeDirection::Left;
    } else {
        out = d.y < 0 ? SwipeDirection::Up : SwipeDirection::Down;
    }
    return true;
}

bool Input::GetKeyDown(Key k) {
    return State().wentDown.count(k) > 0;
}
bool Input::GetKey(Key k) {
    return State().held.count(k) > 0;
}
Vec2 Input::pointerPosition() {
    return State().pointer;
}
bool Input::pointerDown() {
    return State().pointerDown;
}

bool Input::Quiet() {
    const auto& s = State();
    // The held pointer is tested separately because one resting still sends no events.
    return s.wentDown.empty() && s.swipes.empty() && s.pointerEvents.empty() && s.wheelEvents.empty() &&
           !pointerDown();
}

void Input::BeginFrame() {
    State().wentDown.clear();
    State().swipes.clear();
    State().pointerEvents.clear();
    State().wheelEvents.clear();
}

// Every call is a press: platforms drop their own auto-repeat, and a script may
// press the same key twice without releasing it.
void Input::PressKey(Key k) {
    State().held.insert(k);
    State().wentDown.insert(k);
}

void Input::ReleaseKey(Key k) {
    // wentDown is left alone, so a key pressed and released within one frame still shows in
    // GetKeyDown.
    State().held.erase(k);
}

void Input::Pointer(const PointerEvent& e) {
    InputState& s = State();
    s.pointer = e.position;
    if (e.kind == PointerEvent::Kind::Down) s.pointerDown = true;
    if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel) s.pointerDown = false;
    s.pointerEvents.push_back(e);
    // The filter is asked once, at the press; the id then stands for its answer until the pointer
    // lifts.
    if (e.kind == PointerEvent::Kind::Down && Filter() && Filter()(e)) s.takenPointers.insert(e.id);
    if (s.takenPointers.count(e.id)) {
        // Forgotten at the release, so a later press reusing the id is judged afresh.
        if (e.kind == PointerEvent::Kind::Up || e.kind == PointerEvent::Kind::Cancel)
            s.takenPointers.erase(e.id);
        return;
    }
    SwipeDirection d;
    if (s.recognizer.Feed(e, d)) s.swipes.push_back(d);
}

void Input::Wheel(const WheelEvent& e) {
    State().wheelEvents.push_back(e);
}
void Input::SetPressFilter(PressFilter filter) {
    Filter() = std::move(filter);
}
const std::vector<WheelEvent>& Input::wheelEvents() {
    return State().wheelEvents;
}

void Input::Swipe(SwipeDirection d) {
    State().swipes.push_back(d);
}
const std::vector<SwipeDirection>& Input::swipes() {
    return State().swipes;
}
const std::vector<PointerEvent>& Input::pointerEvents() {
    return State().pointerEvents;
}
SwipeRecognizer& Input::recognizer() {
    return State().recognizer;
}

void Input::Capture() {
    InputState& s = State();
    s.wentDown.clear();
    s.swipes.clear();
    // Zeroes the recognizer's pointer count, so the release of a drag in progress counts as an up
    // without its down. Held keys stay held.
    s.recognizer.Reset();
}

void Input::Reset() {
    // Carried across the reset, since a backend may have scaled it by its pixel ratio and a fresh
    // InputState would bring back the default.
    float minDistance = State().recognizer.minDistance;
    State() = InputState{};
    State().recognizer.minDistance = minDistance;
}

}  // namespace sw
