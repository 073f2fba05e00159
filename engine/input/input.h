// Input state for the frame, filled by the platform before Engine::Frame:
// keys that went down, the pointer, and swipes recognised from drags and touches.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace sw {

enum class Key { None, Up, Down, Left, Right, W, A, S, D, Space, Enter, Escape, R, M, Tab };
Key KeyFromName(const std::string& name);  // "up", "w", "space", ...; None when unknown

// The one table of direction names, in this order (the board's moves use it too).
enum class SwipeDirection { Up, Down, Left, Right };
inline constexpr const char* kDirectionNames[4] = {"up", "down", "left", "right"};
const char* SwipeName(SwipeDirection d);
// False, leaving `out` alone, for anything but the four names.
bool SwipeFromName(const std::string& name, SwipeDirection& out);

// Screen coordinates: pixels, origin top-left, y down. Cancel: the system took
// the pointer away (a touch cancelled); nothing it began completes.
struct PointerEvent {
    enum class Kind { Down, Move, Up, Cancel } kind;
    Vec2 position;
    int id = 0;
};

// A mouse wheel or trackpad scroll at a screen position; delta > 0 scrolls up
// (toward the start of a list), in wheel notches.
struct WheelEvent {
    Vec2 position;
    float delta = 0;
};

// A swipe is one finger (or the mouse), pressed and released at least
// minDistance from where it went down, along the dominant axis. A second
// pointer going down voids the gesture (a pinch), and so does a cancel; a new
// one starts once every pointer is up. Screen y grows downwards, so a drag
// toward the top of the screen is Up.
class SwipeRecognizer {
public:
    // The threshold on every backend, in density-independent pixels (the
    // backend multiplies by its pixel ratio into minDistance).
    static constexpr float kMinDistanceDp = 32;
    float minDistance = kMinDistanceDp;
    // Feeds a pointer event; returns true and sets `out` when a swipe completed.
    bool Feed(const PointerEvent& e, SwipeDirection& out);
    void Reset() {
        down_ = 0;
        voided_ = false;
    }

private:
    int down_ = 0;         // pointers down now
    bool voided_ = false;  // this gesture can no longer be a swipe
    int id_ = 0;
    Vec2 start_{};
};

class Input {
public:
    static bool GetKeyDown(Key k);
    static bool GetKey(Key k);
    static Vec2 pointerPosition();
    static bool pointerDown();
    // Nothing arrived this frame (no key went down, no swipe, pointer or wheel
    // event) and no pointer is held: a frame that may take on work put off.
    static bool Quiet();

    // Platform side: called before the frame.
    static void BeginFrame();  // clears the per-frame "went down" state
    static void PressKey(Key k);
    static void ReleaseKey(Key k);
    static void Pointer(const PointerEvent& e);  // also feeds swipe recognition
    static void Swipe(SwipeDirection d);         // a recognised swipe (keys, scripts)
    static void Wheel(const WheelEvent& e);
    // Decides at each pointer press whether the UI takes it: a taken press is
    // never followed by swipe recognition, so a tap on a button cannot also move
    // the board. The UI installs it; none means every press may swipe.
    using PressFilter = bool (*)(const PointerEvent& down);
    static void SetPressFilter(PressFilter filter);
    // Swipes recognised this frame, in order.
    static const std::vector<SwipeDirection>& swipes();
    static const std::vector<PointerEvent>& pointerEvents();
    static const std::vector<WheelEvent>& wheelEvents();
    static SwipeRecognizer& recognizer();
    // Takes this frame's key presses and swipes away from everyone who reads them
    // later, and a drag in progress no longer becomes a swipe. Pointer events stay
    // for the UI. For a full-screen layer (a shown ad) that owns the input while up.
    static void Capture();
    // Releases every key and pointer and forgets the frame (new runs, tests).
    static void Reset();
};

}  // namespace sw
