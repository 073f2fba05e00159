// The game standing still while the player is away.
#include <string>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render.h"
#include "platform/backend/backend.h"

namespace sw {
namespace {

struct PauseState {
    bool paused = false;
    double gameTimeAtPause = 0;
};

PauseState& State() {
    static PauseState s;
    return s;
}

}  // namespace

void SetAppPaused(bool paused, const char* why) {
    PauseState& s = State();
    if (paused == s.paused) return;
    // An ad on show asked to keep running in the background (its focus handler, told first).
    if (paused && Application::runInBackground()) {
        Log::Info("not paused ({0}): an ad is on show and runs in the background", why);
        return;
    }
    s.paused = paused;
    AudioOutput* audio = AudioOutput::Current();
    const bool audibleBefore = audio && audio->Audible();
    if (audio) audio->SetPaused(paused);
    auto sound = [&] {
        if (!audio) return std::string("none");
        return std::string(paused ? "paused" : "resumed") +
               " (audible before: " + (audibleBefore ? "yes" : "no") +
               ", now: " + (audio->Audible() ? "yes" : "no") + ")";
    };
    const double gameTime = Engine::HasCurrent() ? GetTime().time : 0.0;
    // The lines are the measure: a window check reads the clock and the sound from them.
    if (paused) {
        s.gameTimeAtPause = gameTime;
        Log::Info("paused ({0}): game time {1} s, sound {2}", why, gameTime, sound());
    } else {
        Log::Info("resumed ({0}): game time advanced {1} s while paused, sound {2}", why,
                  gameTime - s.gameTimeAtPause, sound());
    }
    Application::NotifyPause(paused);
}

bool AppPaused() {
    return State().paused;
}

}  // namespace sw
