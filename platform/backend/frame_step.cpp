// The per-frame step shared by every backend.
#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"
#include "platform/backend/backend.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

namespace sw {
namespace {

// A UI 3D view shows only where its rect shows, and in the UI's order: a panel
// or notice over it (a dimming backdrop) is drawn over it.
void ClipViews(gl::FrameData& frame) {
    for (gl::ViewDraw& view : frame.views) {
        const UIElement* e = frame.ui.Find(view.object);
        if (!e || !e->visible || e->alpha <= 0) {
            view.covered = true;
            continue;
        }
        view.clip = view.rect.Intersect(e->clip);
        view.covered = view.clip.Empty();
        view.uiIndex = e->drawEnd;
        view.object = nullptr;  // not kept past this frame's layout
    }
}

}  // namespace

bool FrameStep::Run(bool force) {
    if (!Advance()) {
        EndFrame();
        return false;
    }
    const bool present = Show(force);
    EndFrame();
    return present;
}

bool FrameStep::Update() {
    const bool draw = Advance();
    EndFrame();
    return draw;
}

bool FrameStep::Draw(bool force) {
    return Show(force);
}

bool FrameStep::Advance() {
    if (!backend_.PollInput()) Application::Quit();
    const Surface s = backend_.surface();
    Screen::width = s.width;
    Screen::height = s.height;
    Screen::pixelRatio = s.pixelRatio;
    Input::recognizer().minDistance = SwipeRecognizer::kMinDistanceDp * s.pixelRatio;

    // The backend's clock keeps ticking while paused, so the return is no leap.
    const double dt = AppPaused() ? 0.0 : backend_.FrameDelta();
    Engine& engine = Engine::Current();
    engine.Frame(dt);
    ++frames_;
    surface_ = s;
    dt_ = dt;
    return backend_.WantsDrawData();
}

bool FrameStep::Show(bool force) {
    const Surface& s = surface_;
    ReadFrame();
    const uint64_t h = gl::FrameHash(frame_);
    changed_ = h != lastHash_;
    lastHash_ = h;
    const bool present = force || changed_ || reader_.Animating() || s.width != lastW_ || s.height != lastH_;
    if (present) {
        lastW_ = s.width;
        lastH_ = s.height;
        backend_.Present(frame_, s, dt_);
        ++presented_;
    }
    return present;
}

void FrameStep::EndFrame() {
    // Events that arrive before the next frame belong to it.
    Input::BeginFrame();
    if (Application::quitRequested()) backend_.Quit();
}

const gl::FrameData& FrameStep::ReadFrame() {
    if (readAt_ == frames_) return frame_;
    readAt_ = frames_;
    reader_.Read(Engine::Current(), frame_);
    UI::Build(frame_.ui);
    gl::ReadViewInsets(frame_);
    ClipViews(frame_);
    return frame_;
}

double FrameStep::IdleSeconds(double longest) const {
    if (AppPaused()) return longest;
    // The SDK stand-ins' next event too: an ad that loads, the analytics check that completes.
    return std::min({Engine::Current().SecondsUntilNextRoutine(),
                     sw::admediation::AdMediation::SecondsUntilDue(),
                     sw::analytics::Analytics::SecondsUntilDue(), longest});
}

bool FrameStep::WantsFrames() const {
    if (AppPaused()) return false;
    Engine& engine = Engine::Current();
    return changed_ || reader_.Animating() || Tweens::ActiveCount() > 0 || engine.isLoadingScene() ||
           engine.nextFrameWanted() || engine.SecondsUntilNextRoutine() <= 0;
}

}  // namespace sw
