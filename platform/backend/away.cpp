// Holding the game while the player is away, for every windowed backend.
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "platform/backend/backend.h"

namespace sw {
namespace {
struct Hold {
    bool away = false;
    bool held = false;
    float timeScale = 1;
};
Hold& State() {
    static Hold h;
    return h;
}
}  // namespace

bool SetAway(bool away) {
    Hold& h = State();
    if (away == h.away) return h.held;
    h.away = away;
    Application::NotifyFocus(!away);
    Application::NotifyPause(away);
    AudioOutput* audio = AudioOutput::Current();
    if (away && !Application::runInBackground()) {
        h.held = true;
        h.timeScale = GetTime().timeScale;
        GetTime().timeScale = 0;
        if (audio) audio->Suspend(true);
    } else if (!away && h.held) {
        h.held = false;
        // A scale the game set meanwhile (none does today) wins over the one kept.
        if (GetTime().timeScale == 0) GetTime().timeScale = h.timeScale;
        if (audio) audio->Suspend(false);
    }
    return h.held;
}

}  // namespace sw
