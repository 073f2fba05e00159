// The pressable button.
#include "game/ui/button_base.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "game/shell/sound_manager.h"

// Runs a button's click callbacks and its press animation. A click goes from OnPointerClick to
// ClickEvent::Invoke, which moves the listeners into a frame on its own stack, linked through
// invoking_ to any Invoke it is nested in. Removing, clearing and destroying walk that chain and
// mark the frames instead of freeing a callback that may be running. The destructor sets gone so
// that the Invokes still unwinding leave the dead event alone.
ClickEvent::~ClickEvent() {
    for (Invoking* f = invoking_; f; f = f->outer) f->gone = true;
}

bool ClickEvent::RemoveListener(ListenerId id) {
    bool found = std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; }) > 0;
    for (Invoking* f = invoking_; f; f = f->outer)
        if (!f->cleared)
            for (Listener& l : f->calling)
                if (l.id == id) {
                    // Erasing would shift the list an Invoke is walking. The zero id leaves the
                    // callback in place for this round and has it dropped when the frame is put
                    // back.
                    l.id = 0;
                    found = true;
                }
    return found;
}

void ClickEvent::RemoveAllListeners() {
    listeners_.clear();
    for (Invoking* f = invoking_; f; f = f->outer) f->cleared = true;
}

std::size_t ClickEvent::listenerCount() const {
    std::size_t n = listeners_.size();
    // During an Invoke the listeners sit in the frames, so those not yet removed are counted too.
    for (const Invoking* f = invoking_; f; f = f->outer)
        if (!f->cleared)
            n += std::count_if(f->calling.begin(), f->calling.end(), [](auto& l) { return l.id; });
    return n;
}

void ClickEvent::Invoke() const {
    // A copy: an authored binding may hide (and so copy-destroy) the button's panel.
    const auto authored = bindings;
    Invoking frame{std::move(listeners_), invoking_};
    listeners_.clear();
    invoking_ = &frame;
    // Listed when this began: the listeners of the Invokes running outside this one, then the rest.
    std::vector<const Listener*> nested;
    // Goes from the inner frame outwards and through each list backwards, so one reversal restores
    // binding order. Outer [A, B] and inner [C] are collected as C, B, A and called as A, B, C.
    for (Invoking* f = frame.outer; f; f = f->outer)
        if (!f->cleared)
            for (auto l = f->calling.rbegin(); l != f->calling.rend(); ++l)
                if (l->id) nested.push_back(&*l);
    std::reverse(nested.begin(), nested.end());
    for (const auto& b : authored) b.Invoke();
    for (const Listener* l : nested)
        if (l->call) l->call();
    for (const Listener& l : frame.calling)
        if (l.call) l.call();
    // Has to come before any use of invoking_ or listeners_, which no longer exist if a callback
    // destroyed the event.
    if (frame.gone) return;
    invoking_ = frame.outer;
    // After a clear the held callbacks are dropped, while listeners_ keeps those added since.
    if (frame.cleared) return;
    std::erase_if(frame.calling, [](const Listener& l) { return l.id == 0; });
    for (Listener& l : listeners_) frame.calling.push_back(std::move(l));  // a range insert is far more code
    listeners_ = std::move(frame.calling);
}

void ButtonBase::Start() {
    baseScale = transform()->localScale();
}

void ButtonBase::OnPointerDown(const sw::PointerEventData&) {
    if (!interactable) return;
    // Ends a press still growing, so two routines never set the scale at once.
    StopPress();
    // The first step runs at once, so even the shortest press shows one grown frame.
    pressRoutine_ = sw::StartRoutine(this, [this, timer = 0.0f]() mutable -> sw::Wait {
        timer += sw::GetTime().deltaTime;
        const float c = std::clamp(timer / ZoomOutTime, 0.0f, 1.0f);
        // Interpolates from the rest scale: after 0.05 s, c is 0.5 and the default activeScale
        // gives 1.025 times baseScale.
        transform()->SetLocalScale(baseScale + (baseScale * activeScale - baseScale) * c);
        return timer < ZoomOutTime ? sw::Wait::Frame() : sw::Wait::Done();
    });
}

void ButtonBase::OnPointerUp(const sw::PointerEventData&) {
    StopPress();
    if (interactable) transform()->SetLocalScale(baseScale);
}

void ButtonBase::OnPointerClick(const sw::PointerEventData&) {
    if (!interactable) return;
    if (invokeOnce && invoked) return;
    if (playSoundClick) SoundManager::Instance()->PlayButtonSound();
    onClick.Invoke();
    invoked = true;
}

void ButtonBase::StopPress() {
    if (pressRoutine_ != 0) sw::StopRoutine(pressRoutine_);
    pressRoutine_ = 0;
}
