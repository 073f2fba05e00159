// Swipe bindings.
#include "game/gameplay/swipe_control.h"

#include "engine/ui/ui_system.h"

namespace {

// Keys have no position, so the UI's press filter never sees them: they count
// only while no panel covers the middle of the screen, where the board is (the
// S key in the shop, say, must not also move the avatar behind it).
bool BoardCovered() {
    const sw::UIFrame& f = sw::UI::Refresh();
    return f.Raycast({static_cast<float>(f.width) * 0.5f, static_cast<float>(f.height) * 0.5f}) != nullptr;
}

}  // namespace

void SwipeControl::Update() {
    for (sw::SwipeDirection d : sw::Input::swipes()) Swipe(d);
    if (!useKeys) return;
    struct KeyPair {
        sw::Key a, b;
        sw::SwipeDirection d;
    };
    static constexpr KeyPair kKeys[] = {
        {sw::Key::Up, sw::Key::W, sw::SwipeDirection::Up},
        {sw::Key::Down, sw::Key::S, sw::SwipeDirection::Down},
        {sw::Key::Left, sw::Key::A, sw::SwipeDirection::Left},
        {sw::Key::Right, sw::Key::D, sw::SwipeDirection::Right},
    };
    // Laid out only when a key went down, so an idle frame costs nothing.
    int covered = -1;
    for (const auto& k : kKeys) {
        if (!sw::Input::GetKeyDown(k.a) && !sw::Input::GetKeyDown(k.b)) continue;
        if (covered < 0) covered = BoardCovered() ? 1 : 0;
        if (!covered) Swipe(k.d);
    }
}

void SwipeControl::Swipe(sw::SwipeDirection d) {
    switch (d) {
        case sw::SwipeDirection::Up:
            onSwipeUp.Invoke();
            break;
        case sw::SwipeDirection::Down:
            onSwipeDown.Invoke();
            break;
        case sw::SwipeDirection::Left:
            onSwipeLeft.Invoke();
            break;
        case sw::SwipeDirection::Right:
            onSwipeRight.Invoke();
            break;
    }
}
