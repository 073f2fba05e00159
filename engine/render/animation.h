// Poses an Animator shows: an authored controller asset maps the animator's
// parameters to states, each state plays a motion with authored numbers, and the
// animator eases its drawn pose toward it. The renderer only applies the pose.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/resources/resources.h"

namespace sw {

// A pose in the object's own space: applied as T(offset) Ry(spin) Rx(lean) Rz(tilt) S(squash).
struct Pose {
    float offsetY = 0, spin = 0, lean = 0, tilt = 0, scaleY = 1, scaleXZ = 1;
    Mat4 Matrix() const;
    static Pose Lerp(const Pose& a, const Pose& b, float t);
    float DistanceTo(const Pose& o) const;
};

// The shapes a state can play. Numbers are the state's authored parameters; a
// motion with a length ends at rest, a held one (hold, slump) stays.
enum class MotionKind {
    Rest,     // no motion
    Hold,     // the state's pose, held
    Breathe,  // swelling by `depth` `count` times, one every `period`, fading out over the last
    Bob,      // rising by `height` and swaying by `tilt` degrees, `count` times
    Hops,     // `count` jumps of `height`, one every `period`, squashed by `squash` and widened by
              // `widen` at each landing, then `settle` seconds still
    Spin,     // one turn of `turn` degrees in a jump of `height`, over `length`
    Rock,     // rocking by `tilt` degrees every `period`, settling over `length`
    Slump,    // sinking by `squash`, widening by `widen`, leaning by `lean` and `tilt` over `length`; held
};

struct Motion {
    MotionKind kind = MotionKind::Rest;
    Pose pose;  // Hold, Slump: where it ends
    float period = 1, length = 1, height = 0, tilt = 0, lean = 0, squash = 0, widen = 0, turn = 0, depth = 0,
          settle = 0;
    int count = 1;
    // The pose `seconds` into the motion; `moving` while it is still under way.
    Pose Sample(double seconds, bool& moving) const;
};

// A controller asset ("Animators/Avatar"): its states in order. The first state
// whose bool parameter is set shows (none: rest); a trigger enters its state
// until a bool changes.
class AnimatorController : public Asset {
public:
    struct State {
        std::string name;
        std::string parameter;  // the bool or trigger that enters it
        bool trigger = false;
        Motion motion;
    };
    std::vector<State> states;
    // The state a fired trigger enters, or that the set bools select; null for rest.
    const State* ForTrigger(const std::string& trigger) const;
    template <class GetBool>
    const State* ForBools(GetBool get) const {
        for (const State& s : states)
            if (!s.trigger && get(s.parameter)) return &s;
        return nullptr;
    }
};

// Registers the AnimatorController asset type. A controller file:
// {"states": [{"name": "Dash", "bool": "Dash" | "trigger": "Lose", "motion": "hold",
//   "pose": {"lean": 16, ...}, "period": .., "count": .., ...}, ...]}
void RegisterAnimation();

}  // namespace sw
