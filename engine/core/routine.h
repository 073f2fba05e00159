// Frame-stepped routines owned by a Behaviour: stopped when it is disabled or
// destroyed. A routine is a function called once per step; it returns what to
// wait for before its next call, or Done.
//
//   StartRoutine(this, [n = 0]() mutable -> Wait {
//       if (n++ == 0) return Wait::Realtime(1.0);
//       LoadNext();
//       return Wait::Done();
//   });
#pragma once
#include "engine/core/callback.h"

namespace sw {

class Behaviour;

struct Wait {
    enum class Kind { Frame, Seconds, Realtime, Done } kind = Kind::Frame;
    double seconds = 0;
    static Wait Frame() { return {Kind::Frame, 0}; }
    static Wait Seconds(double s) { return {Kind::Seconds, s}; }    // scaled time
    static Wait Realtime(double s) { return {Kind::Realtime, s}; }  // unscaled time
    static Wait Done() { return {Kind::Done, 0}; }
};

using RoutineFn = Callback<Wait()>;

// The first step runs at once, inside the call. Returns an id (0 if it finished at once).
int StartRoutine(Behaviour* owner, RoutineFn fn);
void StopRoutine(int id);
void StopAllRoutines(Behaviour* owner);

}  // namespace sw
