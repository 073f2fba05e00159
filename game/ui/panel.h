// Panel: the base of every screen of the heads-up display. A panel is shown by
// activating its object and hidden by deactivating it, or by destroying it when
// it is a copy made for a duplicate show. Panels are created and stacked by
// UIPanels<T> (ui_panels.h).
#pragma once
#include <any>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/signal.h"

// What a show or hide may carry; no panel of the game reads it.
using PanelData = std::any;

class PanelStack;

class Panel : public sw::Behaviour {
    SW_COMPONENT(Panel)
public:
    bool tapToHide = true;         // authored; nothing reads it
    bool physicBackEnable = true;  // whether a back request may close the panel
    bool duplicated = false;       // set by every Show; a duplicated panel is destroyed when hidden

    // Derived panels bind their buttons here, before their first frame.
    void Start() override {}
    virtual void Show(const PanelData& data = {}, bool duplicated = false);
    virtual void Hide(const PanelData& data = {});
    // Hides the panel when PhysicBackEnable is true; otherwise nothing.
    virtual void Back();
    virtual bool PhysicBackEnable() const { return physicBackEnable; }
    // The button that goes on along the plain way (the next level, not the
    // video; maybe later, not a rating): what a bot playing through presses.
    // Null for a panel that has none.
    virtual sw::GameObject* WayOn() const { return nullptr; }
    // Called once when the stack builds the panel hidden ahead of its first show,
    // before any Awake of it: a panel may build here what its first show would.
    virtual void BuildAhead() {}

private:
    friend class PanelStack;
    // The stack that last showed the panel: a panel that hides itself leaves it,
    // so Back never resurrects a panel the player closed.
    sw::Handle<PanelStack> stack_;
};

// Tells watchers (the trace, tests) of every Panel::Show and Panel::Hide, after
// it took effect: the engine's signal type, so a watcher holds a ScopedConnection.
struct PanelSignal {
    enum class Change { Shown, Hidden };
    using Connection = sw::ScopedConnection;
    [[nodiscard]] static Connection Connect(sw::Callback<void(const Panel& panel, Change change)> slot) {
        return Changed().Connect(std::move(slot));
    }
    static void Emit(const Panel& panel, Change change) { Changed().Emit(panel, change); }
    static sw::Signal<const Panel&, Change>& Changed() {
        static sw::Signal<const Panel&, Change> signal;
        return signal;
    }
};
