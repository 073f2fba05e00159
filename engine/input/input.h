// Input state for the frame, filled by the platform before Engine::Frame:
// keys that went down, the pointer, and swipes recognised from drags and touches.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace sw {

enum class Key { None, Up, Down, Left, Right, W, A, S, D, Space, Enter, Escape, R, M };
Key KeyFromName(const std::string& name);  // "up", "w", "space", ...; None when unknown

enum class SwipeDirection { Up, Down, Left, Right };
const char* SwipeName(SwipeDirection d);

// Screen coordinates: pixels, origin top-left, y down.
struct PointerEvent {
    enum class Kind { Down, Move, Up } kind;
    Vec2 position;
    int id = 0;
};

// One swipe per drag, along its dominant axis, as soon as the pointer has
// travelled minDistance from where it went down (or at release, if it got that
// far only then). Only the pointer that went down first is followed. Screen y
// grows downwards, so a drag toward the top of the screen is Up.
class SwipeRecognizer {
public:
    // Minimum travel, in pixels, for a drag to count as a swipe; scaled by the platform's DPI.
    float minDistance = 40;
    // Feeds a pointer event; returns true and sets `out` when a swipe completed.
    bool Feed(const PointerEvent& e, SwipeDirection& out);
    void Reset() { down_ = false; fired_ = false; }

private:
    bool down_ = false;
    bool fired_ = false;
    int id_ = 0;
    Vec2 start_{};
};

class Input {
public:
    static bool GetKeyDown(Key k);
    static bool GetKey(Key k);
    static Vec2 pointerPosition();
    static bool pointerDown();

    // Platform side: called before the frame.
    static void BeginFrame();  // clears the per-frame "went down" state
    static void PressKey(Key k);
    static void ReleaseKey(Key k);
    static void Pointer(const PointerEvent& e);  // also feeds swipe recognition
    static void Swipe(SwipeDirection d);         // a recognised swipe (keys, scripts)
    // Swipes recognised this frame, in order.
    static const std::vector<SwipeDirection>& swipes();
    static const std::vector<PointerEvent>& pointerEvents();
    static SwipeRecognizer& recognizer();
    // Releases every key and pointer and forgets the frame (new runs, tests).
    static void Reset();
};

}  // namespace sw
