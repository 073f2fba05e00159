// ButtonBase: the one button of every screen. Takes pointer down, up and click
// from the UI event system on its own widget: grows while pressed, snaps back
// on release, and on click plays the button sound and runs its callbacks. With
// invokeOnce it fires once per enabling (or per ResetInvokeState).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/ui.h"

// A button's click callbacks: the authored bindings (read from the template)
// and those added in code, called in order of binding. Authored bindings are
// bound at load, so they come first. A copy of the button keeps only the
// authored ones: code binds its callbacks to each object itself.
class ClickEvent {
public:
    std::vector<sw::MethodBinding> bindings;

    ClickEvent() = default;
    ClickEvent(const ClickEvent&) = delete;
    ClickEvent& operator=(const ClickEvent&) = delete;
    ~ClickEvent();

    // Names one callback added in code, for RemoveListener; never 0.
    using ListenerId = std::uint64_t;

    ListenerId AddListener(sw::Callback<void()> callback) {
        listeners_.push_back({++lastId_, std::move(callback)});
        return lastId_;
    }
    // A component's own method, called on it as a captured `this` would be: one
    // callable type serves every such listener, where each lambda is a type of
    // its own. Small enough to sit inside the Callback, as `[this]` does.
    template <auto Method, class C>
    requires std::is_base_of_v<sw::Component, C> ListenerId AddListener(C* receiver) {
        return AddListener(MethodOf{receiver, &CallOn<C, Method>});
    }
    // False when `id` is not (or no longer) listed.
    bool RemoveListener(ListenerId id);
    // Drops the callbacks added in code; the authored bindings stay.
    void RemoveAllListeners();
    std::size_t listenerCount() const;
    // Calls every callback as listed when it began: one added meanwhile waits
    // for the next Invoke, one removed meanwhile is still called this time.
    void Invoke() const;

private:
    struct Listener {
        ListenerId id;  // 0: removed while an Invoke runs it
        sw::Callback<void()> call;
    };
    // A running Invoke holds the listeners it calls, so a callback that removes
    // them, or destroys the button, never frees the one that runs; the list
    // goes back once the Invoke ends, followed by those added meanwhile.
    struct Invoking {
        std::vector<Listener> calling;
        Invoking* outer;  // an Invoke from inside a callback of this one
        bool cleared = false, gone = false;
    };
    struct MethodOf {
        sw::Component* target;
        void (*call)(sw::Component*);
        void operator()() const { call(target); }
    };
    template <class C, auto Method>
    static void CallOn(sw::Component* target) {
        (static_cast<C*>(target)->*Method)();
    }
    mutable std::vector<Listener> listeners_;  // outside any running Invoke
    mutable Invoking* invoking_ = nullptr;
    ListenerId lastId_ = 0;
};

// Authored as a list of method bindings: [{"target": "Panel", "method": "Hide"}].
template <>
struct sw::FieldCodec<ClickEvent> {
    static bool Read(const Json& j, ClickEvent& dst, FieldContext& ctx, const FieldSlot& slot) {
        return FieldCodec<std::vector<MethodBinding>>::Read(j, dst.bindings, ctx, slot.Then(&Bindings, 0));
    }
    static void* Bindings(void* event, size_t) { return &static_cast<ClickEvent*>(event)->bindings; }
    static void Copy(const ClickEvent& src, ClickEvent& dst, const CloneMap& map) {
        FieldCodec<std::vector<MethodBinding>>::Copy(src.bindings, dst.bindings, map);
    }
};

class ButtonBase : public sw::Behaviour,
                   public sw::IPointerDownHandler,
                   public sw::IPointerUpHandler,
                   public sw::IPointerClickHandler {
    SW_COMPONENT(ButtonBase)
    SW_INTERFACES(sw::IPointerDownHandler, sw::IPointerUpHandler, sw::IPointerClickHandler)
public:
    static constexpr float ZoomOutTime = 0.1f;  // seconds to grow to the pressed scale

    bool invokeOnce = false;
    float activeScale = 1.05f;  // pressed scale, as a factor of baseScale
    bool interactable = true;   // false: neither animates nor fires
    bool playSoundClick = true;
    ClickEvent onClick;
    bool invoked = false;         // set by every click that fires
    sw::Vec3 baseScale{1, 1, 1};  // rest scale, taken before the first frame

    void OnPointerDown(const sw::PointerEventData& e) override;
    void OnPointerUp(const sw::PointerEventData& e) override;
    void OnPointerClick(const sw::PointerEventData& e) override;
    void ResetInvokeState() { invoked = false; }

    void OnEnable() override { invoked = false; }
    void Start() override;

private:
    void StopPress();
    int pressRoutine_ = 0;
};
