// Panel: the base of every screen of the heads-up display. A panel is shown by
// activating its object and hidden by deactivating it, or by destroying it when
// it is a copy made for a duplicate show. Panels are created and stacked by
// UIPanels<T> (ui_panels.h).
#pragma once
#include <any>
#include <cstdint>
#include <functional>

#include "engine/core/component.h"

// What a show or hide may carry; no panel of the game reads it.
using PanelData = std::any;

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
};

// Tells watchers (the trace, tests) of every Panel::Show and Panel::Hide, after
// it took effect. Main thread only. A slot may connect or disconnect others,
// and itself, while it is being called.
class PanelSignal {
public:
    enum class Change { Shown, Hidden };
    using Slot = std::function<void(const Panel& panel, Change change)>;

    // Disconnects when it goes (or at Disconnect); movable, not copyable.
    class Connection {
    public:
        Connection() = default;
        explicit Connection(int64_t id) : id_(id) {}
        Connection(Connection&& o) noexcept : id_(o.id_) { o.id_ = 0; }
        Connection& operator=(Connection&& o) noexcept;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection() { Disconnect(); }
        void Disconnect();
        bool connected() const { return id_ != 0; }

    private:
        int64_t id_ = 0;
    };

    [[nodiscard]] static Connection Connect(Slot slot);
    static void Emit(const Panel& panel, Change change);
};
