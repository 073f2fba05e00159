// The motions a state can play, the controller asset's loader, and the
// animator's easing from one pose to the next.
#include "engine/render/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render.h"

namespace sw {
namespace {

// Turns controller JSON into states and computes the pose a motion has at a given time. Loading
// runs from LoadController through ReadState to ReadPose and ReadNumber; the first bad field fills
// LoadError and its false return travels back up, so a broken asset yields null. Playback keeps no
// state: Sample derives the pose from the elapsed seconds and the authored numbers alone, and
// reports whether the motion is still running. Its divisions by period and length rely on the
// loader having refused values of 0 or below.
constexpr float kPi = 3.14159265f;

float Hop(float phase) {
    return 4 * phase * (1 - phase);
}  // 0..1..0 over phase 0..1
float SmoothStep(float t) {
    // The clamp matters to callers: they pass values below 0 before a fade begins and above 1 once
    // a slump is over.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct MotionName {
    const char* name;
    MotionKind kind;
};
// The error text for "motion" in ReadState repeats these names, so a new entry belongs in both
// places.
constexpr MotionName kMotions[] = {{"rest", MotionKind::Rest},       {"hold", MotionKind::Hold},
                                   {"breathe", MotionKind::Breathe}, {"bob", MotionKind::Bob},
                                   {"hops", MotionKind::Hops},       {"spin", MotionKind::Spin},
                                   {"rock", MotionKind::Rock},       {"slump", MotionKind::Slump}};

// An authored number and the member it fills.
template <class T>
struct FloatField {
    const char* name;
    // A pointer to member, so one lookup by JSON key yields the float to write in whichever object
    // is being read.
    float T::*value;
};

// The entry of a name table whose name is `key`, or null.
template <class Entry, size_t N>
const Entry* Named(const Entry (&table)[N], const std::string& key) {
    for (const Entry& entry : table)
        if (key == entry.name) return &entry;
    return nullptr;
}

// The result is false in every case, which lets a reader record the error and leave in one return
// statement.
bool Fail(LoadError& e, const std::string& field, const std::string& message) {
    e.field = field;
    e.message = message;
    return false;
}

bool ReadNumber(const Json& j, const std::string& field, float& out, LoadError& e) {
    if (!j.is_number()) return Fail(e, field, "expected a number");
    out = j.get<float>();
    return true;
}

bool ReadPose(const Json& j, const std::string& field, Pose& p, LoadError& e) {
    if (!j.is_object()) return Fail(e, field, "expected an object of pose channels");
    static constexpr FloatField<Pose> kChannels[] = {
        {"offsetY", &Pose::offsetY}, {"spin", &Pose::spin},     {"lean", &Pose::lean},
        {"tilt", &Pose::tilt},       {"scaleY", &Pose::scaleY}, {"scaleXZ", &Pose::scaleXZ}};
    // Channels the asset leaves out keep the Pose defaults: 0 for offset and angles, 1 for both
    // scales.
    for (auto& [key, value] : j.items()) {
        const auto* c = Named(kChannels, key);
        if (!c) return Fail(e, field + "." + key, "unknown pose channel");
        if (!ReadNumber(value, field + "." + key, p.*(c->value), e)) return false;
    }
    return true;
}

bool ReadState(const Json& j, const std::string& field, AnimatorController::State& s, LoadError& e) {
    if (!j.is_object()) return Fail(e, field, "expected a state object");
    static constexpr FloatField<Motion> kNumbers[] = {
        {"period", &Motion::period}, {"length", &Motion::length}, {"height", &Motion::height},
        {"tilt", &Motion::tilt},     {"lean", &Motion::lean},     {"squash", &Motion::squash},
        {"widen", &Motion::widen},   {"turn", &Motion::turn},     {"depth", &Motion::depth},
        {"settle", &Motion::settle}};
    for (auto& [key, value] : j.items()) {
        const std::string f = field + "." + key;
        if (key == "name") {
            if (!value.is_string()) return Fail(e, f, "expected a string");
            s.name = value.get<std::string>();
        } else if (key == "bool" || key == "trigger") {
            if (!value.is_string() || value.get_ref<const std::string&>().empty())
                return Fail(e, f, "expected a parameter name");
            // Both keys fill the same member, so a non-empty parameter means one was already read.
            // That is why an empty name is refused above.
            if (!s.parameter.empty()) return Fail(e, f, "a state is entered by one bool or one trigger");
            s.parameter = value.get<std::string>();
            s.trigger = key == "trigger";
        } else if (key == "motion") {
            const MotionName* m = value.is_string() ? Named(kMotions, value.get<std::string>()) : nullptr;
            if (!m) return Fail(e, f, "expected rest, hold, breathe, bob, hops, spin, rock or slump");
            s.motion.kind = m->kind;
        } else if (key == "pose") {
            if (!ReadPose(value, f, s.motion.pose, e)) return false;
        } else if (key == "count") {
            if (!value.is_number_integer() || value.get<int>() < 1)
                return Fail(e, f, "expected a whole number of at least 1");
            s.motion.count = value.get<int>();
        } else if (const auto* n = Named(kNumbers, key)) {
            if (!ReadNumber(value, f, s.motion.*(n->value), e)) return false;
        } else {
            return Fail(e, f, "unknown field of a state");
        }
    }
    if (s.parameter.empty()) return Fail(e, field, "a state needs a \"bool\" or a \"trigger\"");
    // Checked for every motion kind, even those that use neither number; leaving them out passes,
    // since both default to 1.
    if (s.motion.period <= 0 || s.motion.length <= 0)
        return Fail(e, field, "period and length must be above 0");
    return true;
}

std::shared_ptr<Asset> LoadController(const Json& j, LoadError& e) {
    const Json* states = j.is_object() && j.contains("states") ? &j["states"] : nullptr;
    // The size test refuses any other key beside "states".
    if (!states || !states->is_array() || j.size() != 1) {
        e.message = "a controller is {\"states\": [...]}";
        return nullptr;
    }
    auto c = std::make_shared<AnimatorController>();
    c->states.resize(states->size());
    // The index goes into the field path, so an error can read "states[2].pose.lean".
    for (size_t i = 0; i < states->size(); ++i)
        if (!ReadState((*states)[i], "states[" + std::to_string(i) + "]", c->states[i], e)) return nullptr;
    return c;
}

}  // namespace

// The rightmost factor acts first: squash along the object's own axes, then tilt, lean and spin,
// and the lift last, so a hop stays vertical however far the object leans.
Mat4 Pose::Matrix() const {
    return Mat4::Translate({0, offsetY, 0}) * Mat4::AxisAngle({0, 1, 0}, spin) *
           Mat4::AxisAngle({1, 0, 0}, lean) * Mat4::AxisAngle({0, 0, 1}, tilt) *
           Mat4::Scale({scaleXZ, scaleY, scaleXZ});
}

// Angles blend as plain numbers, without wrapping: halfway from 0 to 360 degrees is 180. `t` is
// not clamped here.
Pose Pose::Lerp(const Pose& a, const Pose& b, float t) {
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    return {l(a.offsetY, b.offsetY), l(a.spin, b.spin),     l(a.lean, b.lean),
            l(a.tilt, b.tilt),       l(a.scaleY, b.scaleY), l(a.scaleXZ, b.scaleXZ)};
}

// Weights bring the units to a common scale: 0.1 of offset or scale counts 1, as do 30 degrees. A
// 0.1 lift with a 15 degree lean gives 1.5.
float Pose::DistanceTo(const Pose& o) const {
    return std::fabs(offsetY - o.offsetY) * 10 + std::fabs(spin - o.spin) / 30 +
           std::fabs(lean - o.lean) / 30 + std::fabs(tilt - o.tilt) / 30 + std::fabs(scaleY - o.scaleY) * 10 +
           std::fabs(scaleXZ - o.scaleXZ) * 10;
}

Pose Motion::Sample(double seconds, bool& moving) const {
    const float t = static_cast<float>(seconds);
    Pose p;
    moving = false;
    switch (kind) {
        case MotionKind::Rest:
            break;
        case MotionKind::Hold:
            p = pose;
            break;
        case MotionKind::Breathe: {
            // Fades out over the last breath: a still board draws no frames.
            const float total = period * static_cast<float>(count);
            if (t < total) {
                // The argument stays at or below 0 until the last period, so fade is 1 before it.
                // With period 2 and count 3, total is 6: fade is 1 at 4 seconds, 0.5 at 5 and
                // reaches 0 at 6.
                float fade = 1 - SmoothStep((t - total + period) / period);
                float b = std::sin(2 * kPi * t / period) * depth * fade;
                p.scaleY = 1 + b;
                // Width moves against height by half as much: a swell to 1.04 narrows to 0.98.
                p.scaleXZ = 1 - b * 0.5f;
                moving = true;
            }
            break;
        }
        case MotionKind::Bob: {
            const float total = period * static_cast<float>(count);
            if (t < total) {
                float fade = 1 - SmoothStep((t - total + period) / period);
                p.offsetY = height * (0.5f - 0.5f * std::cos(2 * kPi * t / period)) * fade;
                // The sine runs at half the rate of the rise, so successive bobs sway to opposite
                // sides.
                p.tilt = tilt * std::sin(kPi * t / period) * fade;
                moving = true;
            }
            break;
        }
        case MotionKind::Hops: {
            const float total = period * static_cast<float>(count);
            // The settle time still counts as moving, though the pose is already at rest: 3 hops
            // of 0.5 with settle 0.4 run until 1.9 seconds.
            if (t < total + settle) {
                float ph = std::fmod(t, period) / period;
                if (t < total) {
                    p.offsetY = height * Hop(ph);
                    // Non-zero only within an eighth of a period of either end: 1 at touchdown,
                    // 0.5 at phase 1/16, 0 from 1/8 on. The first hop therefore starts squashed.
                    float land = std::max(0.0f, 1 - std::min(ph, 1 - ph) * 8);
                    p.scaleY = 1 - squash * land;
                    p.scaleXZ = 1 + widen * land;
                }
                moving = true;
            }
            break;
        }
        case MotionKind::Spin:
            if (t < length) {
                float k = t / length;
                // Past `length` the spin reads 0 again, so a whole number of turns, such as 360,
                // ends without a visible jump.
                p.spin = turn * SmoothStep(k);
                p.offsetY = height * Hop(k);
                moving = true;
            }
            break;
        case MotionKind::Rock:
            if (t < length) {
                float fade = 1 - t / length;
                p.tilt = tilt * std::sin(2 * kPi * t / period) * fade;
                // The absolute value lifts the object on each side of the rock, twice per period.
                p.offsetY = height * std::fabs(std::sin(2 * kPi * t / period)) * fade;
                moving = true;
            }
            break;
        case MotionKind::Slump: {
            // No time guard here: k stays at 1 after `length`, which holds the final pose while
            // `moving` turns false.
            float k = SmoothStep(t / length);
            p.scaleY = 1 - squash * k;
            p.scaleXZ = 1 + widen * k;
            p.lean = lean * k;
            p.tilt = tilt * k;
            moving = t < length;
            break;
        }
    }
    return p;
}

// The first match in authored order wins, and a bool state with the same parameter name is passed
// over. The pointer refers into `states`, so it lasts only while that vector is unchanged.
const AnimatorController::State* AnimatorController::ForTrigger(const std::string& trigger) const {
    for (const State& s : states)
        if (s.trigger && s.parameter == trigger) return &s;
    return nullptr;
}

void RegisterAnimation() {
    Resources::RegisterAssetType<AnimatorController>(LoadController);
}

}  // namespace sw
