// Tweens and delayed calls. A tween animates one property of a target over
// time; it is killed (never run) once its target's GameObject is destroyed:
// no further writes and no completion.
//
// Timing: tweens advance in the tween phase of the frame, after routines. A
// tween created during a frame is first seen in that frame's tween phase with
// no time elapsed, so its delay and duration count from the next frame on; a
// tween with neither delay nor duration therefore reaches its end value (and
// runs its completion) in the tween phase of the frame it was created in. One
// created between frames counts from the next frame's dt. Start values are read
// when the delay has passed; a speed-based tween computes its duration then.
// Completions run on the main thread inside the tween phase and may start new
// tweens, which are processed in the same phase.
#pragma once
#include <cstddef>
#include <memory>

#include "engine/core/callback.h"
#include "engine/core/math.h"

namespace sw {

class Transform;
class Object;

enum class Ease { Default, Linear, OutCirc, InExpo, OutQuad, InOutQuad, OutBack };
// Maps progress t in [0, 1] through the curve. Default is OutQuad.
float EvaluateEase(Ease e, float t);

struct TweenState;

// Handle to a running tween; setters return *this for chaining and must be
// called in the frame the tween was created (before it first advances).
class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    // The "duration" given at creation is a speed in units per second.
    Tween& SetSpeedBased(bool on = true);
    // Advance on unscaled (real) time instead of scaled time.
    Tween& SetUpdate(bool ignoreTimeScale);
    Tween& OnComplete(Callback<void()> fn);
    void Kill(bool complete = false);
    bool IsActive() const;
    bool IsPlaying() const;
    // Effective duration in seconds (for speed-based tweens, once started: distance / speed; 0 before).
    float Duration() const;
    // Seconds of tween time elapsed, delay included.
    float Elapsed() const;

private:
    std::shared_ptr<TweenState> s_;
};

namespace Tweens {
// World-space move to `end`.
Tween Move(Transform* t, Vec3 end, float duration);
Tween LocalMove(Transform* t, Vec3 end, float duration);
// World-space height only.
Tween MoveY(Transform* t, float endY, float duration);
Tween LocalMoveY(Transform* t, float endY, float duration);
Tween Scale(Transform* t, Vec3 end, float duration);
Tween Scale(Transform* t, float end, float duration);
// Shakes the local rotation around its start and returns to it.
Tween ShakeRotation(Transform* t, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
// A float value from `from` to `to`; `target` (optional) ties the tween's life to an object.
Tween Float(Object* target, float from, float to, float duration, Callback<void(float)> setter);
// Calls fn after `delay` seconds; real time by default.
Tween DelayedCall(float delay, Callback<void()> fn, bool ignoreTimeScale = true);
// Kills every tween on this target; returns how many.
int Kill(Transform* t, bool complete = false);
// Kills every tween tied to this object: a GameObject's transform tweens, or a
// Float tween given it (a GameObject or a component) as target. Returns how many.
int KillTarget(Object* target, bool complete = false);
// Tweens and delayed calls not yet completed or killed.
int ActiveCount();
// Readies room for `n` tweens alive at once (up to the pool's bound), so that
// starting them allocates nothing: a board calls it at its spawn for its moves.
void Reserve(size_t n);
}  // namespace Tweens

}  // namespace sw
