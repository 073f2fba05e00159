// Tween bookkeeping: one list per Engine, advanced by a hook in the tween phase.
#include "engine/tween/tween.h"

#include <algorithm>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace sw {

namespace {
constexpr double kEpsilon = 1e-6;  // N fixed steps of 1/N s end a 1 s tween on step N
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;
}  // namespace

// One tween's whole state, shared by the list, the pool and any Tween handle. `from`/`to` serve
// the vector kinds and `fromF`/`toF` the scalar ones. The start value is filled in by Begin,
// except for Float, whose caller supplies it.
struct TweenState {
    enum class Kind { Move, LocalMove, MoveY, LocalMoveY, Scale, Shake, Float, Delay } kind;
    Transform* transform = nullptr;
    std::shared_ptr<LivenessToken> target;  // null: lives until completed or killed
    Vec3 from{}, to{};
    float fromF = 0, toF = 0;
    float duration = 0;  // or a speed, when speedBased
    // Seconds without the delay, set by Begin; meaningless while `started` is false.
    float effectiveDuration = 0;
    float delay = 0;
    Ease ease = Ease::Default;
    bool speedBased = false, ignoreTimeScale = false;
    Callback<void()> onComplete;
    Callback<void(float)> setter;
    // Shake.
    Vec3 strength{};
    int vibrato = 10;
    float randomness = 90;
    bool fadeOut = true;
    Quat startRotation{};
    std::vector<Vec3> points;  // Euler offsets at even times, first and last zero
    // Counts the delay as well, so progress is `elapsed - delay`.
    double elapsed = 0;
    // `active` goes false on completion, on a kill or when the target dies, and the entry then
    // waits in the list for the next sweep. `fresh` lasts until the first Advance, where together
    // with `createdInFrame` it decides whether that frame's time counts.
    bool active = true, started = false, fresh = true, createdInFrame = false;
};

namespace {

struct TweenWorld {
    uint64_t engineSerial = 0;
    std::vector<std::shared_ptr<TweenState>> list;
    // Finished states nobody else holds, reused so a move that tweens every
    // tile it crosses does not allocate once the pool has grown to its size.
    std::vector<std::shared_ptr<TweenState>> spare;
    ScopedConnection phase;
};
// Bound on the pool: a finished state that finds it full is not kept for reuse.
constexpr size_t kMaxSpare = 512;
TweenWorld world;

// A tween without a target counts as alive. `transform` is a raw pointer, so this has to pass
// before Begin or Apply touches it.
bool TargetAlive(const TweenState& s) {
    return !s.target || s.target->object != nullptr;
}

void Advance(const std::shared_ptr<TweenState>& s);

// The list belongs to the current Engine; a new Engine starts with none.
TweenWorld& World() {
    Engine& e = Engine::Current();
    // Compares serials rather than addresses, as a new Engine may be allocated where the old one
    // was. Old tweens and pooled states are dropped before the hook is connected to the new
    // Engine.
    if (world.engineSerial != e.serial()) {
        world.engineSerial = e.serial();
        world.list.clear();
        world.spare.clear();
        world.phase = e.OnPhase(FramePhase::Tweens).Connect([] {
            // Completions may append tweens: they are advanced in this phase too.
            for (size_t i = 0; i < world.list.size(); ++i) {
                // A copy of the pointer, not a reference: a completion may append to the list and
                // reallocate it while this tween is still being advanced.
                auto s = world.list[i];
                if (s->active) Advance(s);
            }
            // Closes the gaps only after everything has advanced, so indices stay valid during the
            // loop above. Order is kept: with A active, B finished and C active, C moves into B's
            // slot and the list shrinks to two.
            auto& l = world.list;
            size_t keep = 0;
            for (size_t i = 0; i < l.size(); ++i) {
                if (l[i]->active) {
                    if (keep != i) l[keep] = std::move(l[i]);
                    // A use count of 1 means that only the list holds the state. One still held by
                    // a Tween handle is not pooled, otherwise that old handle would come to
                    // control whichever tween reused the state.
                    ++keep;
                } else if (l[i].use_count() == 1 && world.spare.size() < kMaxSpare) {
                    world.spare.push_back(std::move(l[i]));
                }
            }
            l.resize(keep);
        });
    }
    return world;
}

Tween Add(std::shared_ptr<TweenState> s) {
    Engine& e = Engine::Current();
    World();
    // Recorded here because Advance runs later, inside a frame, and could no longer tell whether
    // the tween was made between frames.
    s->createdInFrame = e.inFrame();
    world.list.push_back(s);
    return Tween(s);
}

// Reads the start value and fixes the duration. Advance calls it once the delay has passed, and
// Tween::Kill calls it when completing a tween that has not started. The target must be alive.
void Begin(TweenState& s) {
    s.started = true;
    float distance = 0;
    switch (s.kind) {
        case TweenState::Kind::Move:
            s.from = s.transform->position();
            distance = (s.to - s.from).Magnitude();
            break;
        case TweenState::Kind::LocalMove:
            s.from = s.transform->localPosition();
            distance = (s.to - s.from).Magnitude();
            break;
        case TweenState::Kind::MoveY:
            s.fromF = s.transform->position().y;
            distance = std::fabs(s.toF - s.fromF);
            break;
        case TweenState::Kind::LocalMoveY:
            s.fromF = s.transform->localPosition().y;
            distance = std::fabs(s.toF - s.fromF);
            break;
        case TweenState::Kind::Scale:
            s.from = s.transform->localScale();
            distance = (s.to - s.from).Magnitude();
            break;
        case TweenState::Kind::Float:
            distance = std::fabs(s.toF - s.fromF);
            break;
        case TweenState::Kind::Shake: {
            s.startRotation = s.transform->localRotation();
            // One swing per interval: vibrato 10 over 0.5 s gives n = 5 and six points. The
            // minimum of 2 leaves at least one point between the two zero ends, and Apply needs
            // two points to interpolate between.
            int n = std::max(2, static_cast<int>(std::lround(s.vibrato * s.duration)));
            s.points.assign(static_cast<size_t>(n) + 1, Vec3{});
            for (int k = 1; k < n; ++k) {
                // With n = 5 the inner points fade through 0.8, 0.6, 0.4 and 0.2.
                float decay = s.fadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n) : 1.0f;
                float sign = (k % 2) ? 1.0f : -1.0f;
                // Alternate sides; randomness turns each axis away from a clean swing.
                auto axis = [&](float strength) {
                    // The cosine of a random angle scales the swing: at 90 degrees of randomness
                    // the factor lies between 0 and 1, at 0 it is exactly 1. Each axis draws its
                    // own number, even when its strength is zero.
                    float jitter = Random::Range(-s.randomness, s.randomness) * kDeg2Rad;
                    return strength * decay * sign * std::cos(jitter);
                };
                s.points[static_cast<size_t>(k)] = {axis(s.strength.x), axis(s.strength.y),
                                                    axis(s.strength.z)};
            }
            break;
        }
        case TweenState::Kind::Delay:
            break;
    }
    if (s.speedBased) {
        // A distance of 6 at speed 3 lasts 2 s. A speed of zero or less, or no distance to cover,
        // gives a duration that Advance completes at once.
        s.effectiveDuration = s.duration > 0 ? distance / s.duration : 0;
    } else {
        s.effectiveDuration = s.duration;
    }
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// p is the eased progress; end == true writes the exact end value.
void Apply(TweenState& s, float p, float linear, bool end) {
    Transform* t = s.transform;
    switch (s.kind) {
        case TweenState::Kind::Move:
            t->SetPosition(end ? s.to : Vec3::Lerp(s.from, s.to, p));
            break;
        case TweenState::Kind::LocalMove:
            t->SetLocalPosition(end ? s.to : Vec3::Lerp(s.from, s.to, p));
            break;
        case TweenState::Kind::MoveY: {
            // Reads the position afresh on each step and replaces only the height, so whatever
            // else moves x and z meanwhile is not overwritten.
            Vec3 pos = t->position();
            pos.y = end ? s.toF : Lerp(s.fromF, s.toF, p);
            t->SetPosition(pos);
            break;
        }
        case TweenState::Kind::LocalMoveY: {
            Vec3 pos = t->localPosition();
            pos.y = end ? s.toF : Lerp(s.fromF, s.toF, p);
            t->SetLocalPosition(pos);
            break;
        }
        case TweenState::Kind::Scale:
            t->SetLocalScale(end ? s.to : Vec3::Lerp(s.from, s.to, p));
            break;
        case TweenState::Kind::Float:
            s.setter(end ? s.toF : Lerp(s.fromF, s.toF, p));
            break;
        case TweenState::Kind::Shake: {
            // Writes the stored rotation itself, so no rounding is left behind. This is why Begin
            // must have run even when a shake is completed early.
            if (end) {
                t->SetLocalRotation(s.startRotation);
                break;
            }
            // The shake runs on time, not on an ease: its own fade-out shapes it.
            float x = linear * static_cast<float>(s.points.size() - 1);
            // With six points, linear 0.5 gives x = 2.5: halfway between points 2 and 3. The cap
            // keeps `k + 1` inside the array should x round up to the last index.
            size_t k = std::min(static_cast<size_t>(x), s.points.size() - 2);
            Vec3 off = Vec3::Lerp(s.points[k], s.points[k + 1], x - static_cast<float>(k));
            t->SetLocalRotation(s.startRotation * Quat::Euler(off));
            break;
        }
        case TweenState::Kind::Delay:
            break;
    }
}

void Complete(const std::shared_ptr<TweenState>& s) {
    Apply(*s, 1, 1, true);
    // Cleared before the callback runs, so that a callback which kills this same tween finds it
    // inactive and does not complete it twice.
    s->active = false;
    if (s->onComplete) {
        auto fn = std::move(s->onComplete);  // runs once; the callback may start or kill tweens
        fn();
    }
}

// One step of one tween: drop it if its target is gone, add the frame's time, start it once the
// delay is over, then write either an intermediate value or the end.
void Advance(const std::shared_ptr<TweenState>& s) {
    if (!TargetAlive(*s)) {
        s->active = false;
        return;
    }
    const Time& time = Engine::Current().time();
    double dt = (s->fresh && s->createdInFrame)
                    ? 0.0
                    : (s->ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime);
    s->fresh = false;
    s->elapsed += dt;
    if (!s->started) {
        // The tolerance applies to the delay as well as to the end, so a rounding error in the
        // summed steps does not cost an extra frame.
        if (s->elapsed + kEpsilon < s->delay) return;
        Begin(*s);
    }
    // Time beyond the delay is not lost: with a delay of 0.10 s and 0.04 s steps, the third step
    // reaches 0.12 and the tween starts 0.02 s in.
    double t = s->elapsed - s->delay;
    if (s->effectiveDuration <= 0 || t + kEpsilon >= s->effectiveDuration) {
        Complete(s);
        return;
    }
    float linear = static_cast<float>(t / s->effectiveDuration);
    Apply(*s, EvaluateEase(s->ease, linear), linear, false);
}

// Takes a state from the pool, or allocates one, and gives it the common fields. The tween is not
// running until Add puts it in the list, so callers set their own fields in between.
std::shared_ptr<TweenState> Make(TweenState::Kind kind, Transform* t, float duration) {
    auto& spare = World().spare;
    std::shared_ptr<TweenState> s;
    if (spare.empty()) {
        s = std::make_shared<TweenState>();
    } else {
        s = std::move(spare.back());
        spare.pop_back();
        // The reset wipes everything the previous tween left, callbacks and flags included. The
        // point buffer is carried around it so that a later shake can reuse its memory.
        std::vector<Vec3> points = std::move(s->points);
        *s = TweenState{};
        s->points = std::move(points);  // keeps its capacity; Begin fills it
        s->points.clear();
    }
    s->kind = kind;
    s->transform = t;
    // Ties the tween to the GameObject, whose token tells TargetAlive when it is destroyed.
    if (t) s->target = t->gameObject()->Token();
    s->duration = duration;
    return s;
}

}  // namespace

float EvaluateEase(Ease e, float t) {
    // Advance can pass a progress slightly below 0, because a tween may start up to the tolerance
    // before its delay ends.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InExpo:
            // The formula alone gives 2^-10, about 0.001, at t = 0, which would show as a small
            // jump at the start.
            return t == 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
        case Ease::Default:
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        // Runs past the target and comes back: t = 0.5 already yields about 1.09.
        case Ease::OutBack: {
            const float s = 1.70158f;
            float u = t - 1;
            return 1 + (s + 1) * u * u * u + s * u * u;
        }
    }
    return t;
}

// The setters write to the state already in the list, and an empty handle ignores them.
Tween& Tween::SetEase(Ease e) {
    if (s_) s_->ease = e;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (s_) s_->delay = seconds;
    return *this;
}
Tween& Tween::SetSpeedBased(bool on) {
    if (s_) s_->speedBased = on;
    return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    if (s_) s_->ignoreTimeScale = ignoreTimeScale;
    return *this;
}
Tween& Tween::OnComplete(Callback<void()> fn) {
    if (s_) s_->onComplete = std::move(fn);
    return *this;
}

// Without `complete`, or with a dead target, the tween just stops where it is and no callback
// runs. Completing one that is still in its delay begins it first, because a shake needs its start
// rotation to return to.
void Tween::Kill(bool complete) {
    if (!s_ || !s_->active) return;
    if (complete && TargetAlive(*s_)) {
        if (!s_->started) Begin(*s_);
        Complete(s_);
    }
    s_->active = false;
}

bool Tween::IsActive() const {
    return s_ && s_->active;
}
bool Tween::IsPlaying() const {
    return s_ && s_->active && s_->started;
}
float Tween::Duration() const {
    if (!s_) return 0;
    if (s_->started) return s_->effectiveDuration;
    return s_->speedBased ? 0 : s_->duration;
}
float Tween::Elapsed() const {
    return s_ ? static_cast<float>(s_->elapsed) : 0;
}

namespace Tweens {

namespace {
// The transform tweens differ only in what they drive and the kind of end value.
Tween ToVector(TweenState::Kind kind, Transform* t, Vec3 end, float duration) {
    auto s = Make(kind, t, duration);
    s->to = end;
    return Add(s);
}
Tween ToHeight(TweenState::Kind kind, Transform* t, float endY, float duration) {
    auto s = Make(kind, t, duration);
    s->toF = endY;
    return Add(s);
}
}  // namespace

Tween Move(Transform* t, Vec3 end, float duration) {
    return ToVector(TweenState::Kind::Move, t, end, duration);
}
Tween LocalMove(Transform* t, Vec3 end, float duration) {
    return ToVector(TweenState::Kind::LocalMove, t, end, duration);
}
Tween MoveY(Transform* t, float endY, float duration) {
    return ToHeight(TweenState::Kind::MoveY, t, endY, duration);
}
Tween LocalMoveY(Transform* t, float endY, float duration) {
    return ToHeight(TweenState::Kind::LocalMoveY, t, endY, duration);
}
Tween Scale(Transform* t, Vec3 end, float duration) {
    return ToVector(TweenState::Kind::Scale, t, end, duration);
}
Tween Scale(Transform* t, float end, float duration) {
    return Scale(t, Vec3{end, end, end}, duration);
}

Tween ShakeRotation(Transform* t, float duration, Vec3 strength, int vibrato, float randomness,
                    bool fadeOut) {
    auto s = Make(TweenState::Kind::Shake, t, duration);
    // Still a tween of the same length: what waits on it keeps its timing.
    s->strength = Application::reduceMotion() ? Vec3{} : strength;
    // Keeps a zero or negative count from reaching Begin.
    s->vibrato = std::max(1, vibrato);
    s->randomness = randomness;
    s->fadeOut = fadeOut;
    return Add(s);
}

Tween Float(Object* target, float from, float to, float duration, Callback<void(float)> setter) {
    auto s = Make(TweenState::Kind::Float, nullptr, duration);
    if (target) s->target = target->Token();
    s->fromF = from;
    s->toF = to;
    // Apply calls the setter unchecked, so an empty one is replaced by a function that does
    // nothing.
    s->setter = setter ? std::move(setter) : [](float) {};
    return Add(s);
}

void Reserve(size_t n) {
    auto& w = World();
    n = std::min(n, kMaxSpare);
    if (w.list.capacity() < w.list.size() + n) w.list.reserve(w.list.size() + n);
    // Reserves the full bound rather than n, so that pushing finished states back during the sweep
    // never reallocates.
    w.spare.reserve(kMaxSpare);
    while (w.spare.size() < n) w.spare.push_back(std::make_shared<TweenState>());
}

Tween DelayedCall(float delay, Callback<void()> fn, bool ignoreTimeScale) {
    // With no duration the tween completes on the step that passes its delay. It has no target, so
    // no object's destruction cancels it; the returned handle can.
    auto s = Make(TweenState::Kind::Delay, nullptr, 0);
    s->delay = delay;
    s->ignoreTimeScale = ignoreTimeScale;
    s->onComplete = std::move(fn);
    return Add(s);
}

// Matches on the transform, so a Float tween tied to the same GameObject is left to KillTarget.
// `active` is tested entry by entry because an earlier completion may have killed a later one.
// Tweens started by those completions are not in the copy and survive.
int Kill(Transform* t, bool complete) {
    int n = 0;
    // Copy: a completion may start or kill tweens.
    auto list = World().list;
    for (auto& s : list)
        if (s->active && s->transform == t) {
            Tween(s).Kill(complete);
            ++n;
        }
    return n;
}

int KillTarget(Object* target, bool complete) {
    // Checked before World(), which needs a current Engine, so the call does nothing when there is
    // none.
    if (!target || !Engine::HasCurrent()) return 0;
    const LivenessToken* token = target->Token().get();
    int n = 0;
    auto list = World().list;
    for (auto& s : list)
        if (s->active && s->target.get() == token) {
            Tween(s).Kill(complete);
            ++n;
        }
    return n;
}

int ActiveCount() {
    if (!Engine::HasCurrent()) return 0;
    // Finished entries stay in the list until the sweep, so its size alone would count too many.
    return static_cast<int>(
        std::count_if(World().list.begin(), World().list.end(), [](auto& s) { return s->active; }));
}

}  // namespace Tweens

}  // namespace sw
