// The pressable button.
#include "game/ui/button_base.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "game/shell/sound_manager.h"

void ClickEvent::Invoke() const {
    // Copies: a callback may bind more callbacks, or hide (and so copy-destroy) the button's panel.
    const auto authored = bindings;
    const auto added = listeners_;
    for (const auto& b : authored) b.Invoke();
    for (const auto& l : added)
        if (l.call) l.call();
}

void ButtonBase::Start() {
    baseScale = transform()->localScale();
}

void ButtonBase::OnPointerDown(const sw::PointerEventData&) {
    if (!interactable) return;
    StopPress();
    // The first step runs at once, so even the shortest press shows one grown frame.
    pressRoutine_ = sw::StartRoutine(this, [this, timer = 0.0f]() mutable -> sw::Wait {
        timer += sw::GetTime().deltaTime;
        const float c = std::clamp(timer / ZoomOutTime, 0.0f, 1.0f);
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
