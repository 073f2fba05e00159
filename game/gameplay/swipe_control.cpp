// Swipe bindings.
#include "game/gameplay/swipe_control.h"

#include "engine/ui/ui_system.h"

namespace {

// Keys have no position, so the UI's press filter never sees them: they count
// only while no panel covers the middle of the screen, where the board is (the
// S key in the shop, say, must not also move the avatar behind it).
bool BoardCovered() {
    const sw::UIFrame& f = sw::UI::Latest();
    return f.Raycast({static_cast<float>(f.width) * 0.5f, static_cast<float>(f.height) * 0.5f}) != nullptr;
}

}  // namespace

void SwipeControl::Update() {
    for (sw::SwipeDirection d : sw::Input::swipes()) Swipe(d);
    if (!useKeys || BoardCovered()) return;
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
    for (const auto& k : kKeys)
        if (sw::Input::GetKeyDown(k.a) || sw::Input::GetKeyDown(k.b)) Swipe(k.d);
}

void SwipeControl::Swipe(sw::SwipeDirection d) {
    switch (d) {
        case sw::SwipeDirection::Up: onSwipeUp.Invoke(); break;
        case sw::SwipeDirection::Down: onSwipeDown.Invoke(); break;
        case sw::SwipeDirection::Left: onSwipeLeft.Invoke(); break;
        case sw::SwipeDirection::Right: onSwipeRight.Invoke(); break;
    }
}
