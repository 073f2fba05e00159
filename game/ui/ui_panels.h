// The panel stack: UIPanels<T> is a single-instance manager (T derives from it)
// that creates each panel on first use from the template "UI/<class name>",
// keeps every panel it created for reuse, and keeps a stack of the panels
// shown through it, so a new panel can dismiss, pause or keep the one below.
//
//   auto* result = HUDSystem::Instance()->Show<ResultPanel>({}, HUDSystem::ShowType::KeepCurrent);
//   if (result) result->InitResult(true);   // null: the template is missing (logged)
//
// Panels are matched by class name alone (the registered component name, which
// templates use too): two classes of the same name in different namespaces are
// one panel. Panels live as children of the manager's object. A panel that
// hides itself, in any way, leaves the stack (a paused one stays), so the top
// of the stack is always the panel the player sees in front. Nothing throws; failures are logged
// with the "[Menu]" prefix. Main thread only.
#pragma once
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"
#include "game/ui/panel.h"

// The stack itself, for every concrete manager; typed access is in UIPanels<T>.
class PanelStack : public sw::Behaviour {
public:
    enum class ShowType {
        DissmissCurrent = 0,  // the top panel is popped and hidden
        PauseCurrent = 1,     // the top panel is hidden and stays on the stack
        KeepCurrent = 2,      // the top panel is left alone
        Duplicate = 3,        // as KeepCurrent; a panel already on the stack is shown as a new copy
    };

    // Resource folder of the panel templates.
    std::string TemplateFolder = "UI";
    // Every panel created from a template, in creation order; entries are never removed.
    std::vector<sw::Handle<Panel>> panels;
    // Panels shown through the stack, last shown at the back. A panel that hides
    // itself leaves; one hidden by a PauseCurrent show stays, to come back.
    std::vector<sw::Handle<Panel>> activing;

    // Hides and pops every panel of the stack, top first.
    void HideAll();
    // Closes the top panel when it allows it, then re-shows the one below.
    void Back();
    // True when `panel` exists and is on the stack.
    bool Activing(const Panel* panel) const;
    // The visible panel in front: the top of the stack, or null.
    Panel* Top() const;

protected:
    // Whether a panel component is of the type asked for (a class test, after the name matched).
    using TypeTest = bool (*)(const Panel&);

    // Names the panels whose templates are read and built ahead of their first show.
    void ReadAhead(std::initializer_list<const char*> classNames);
    // Reads them, one file a frame from the third call on and only in a quiet
    // frame, then builds each panel hidden, one a quiet frame, so that a first
    // show only wakes and fills it; a manager calls it every frame (it does
    // nothing once all are built).
    void PreloadTemplates();

    // Show<P> and Hide<P> by class name. Show returns the panel shown, or null.
    Panel* ShowPanel(const std::string& className, TypeTest isType, const PanelData& data, ShowType showType);
    void HidePanel(const std::string& className, const PanelData& data);

private:
    friend class Panel;
    // Panel::Hide tells its stack: the panel leaves it, unless the stack itself is pausing it.
    void Left(const Panel& panel);
    // The existing panel of that name, or a new one from its template; null (logged) when neither.
    Panel* GetPanel(const std::string& className, TypeTest isType);
    void DropDestroyed();
    // Builds the panel of that name hidden, when its template is cached and it has none yet.
    void BuildAhead(const std::string& className);

    const Panel* pausing_ = nullptr;
    int preloadCalls_ = 0;
    bool preloadDone_ = false;
    std::vector<std::string> toPreload_;  // class names, the next at the back
    std::vector<std::string> toBuild_;    // read, in the order given; the next at the back
};

template <class T>
class UIPanels : public PanelStack {
public:
    // The one manager: the registered one, else one found in the loaded scenes,
    // else a new object named after T with T, an event system, an overlay
    // canvas and a scaler whose reference size is the current screen size.
    static T* Instance() {
        if (T* t = instance.Get()) return t;
        instance = sw::FindObjectOfType<T>();
        if (T* t = instance.Get()) return t;
        sw::GameObject* go = sw::Engine::Current().activeScene().CreateGameObject(T::kTypeName);
        instance = go->AddComponent<T>();
        go->AddComponent<sw::EventSystem>();
        go->AddComponent<sw::Canvas>()->renderMode = sw::Canvas::RenderMode::ScreenSpaceOverlay;
        auto* scaler = go->AddComponent<sw::CanvasScaler>();
        scaler->uiScaleMode = sw::CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {static_cast<float>(sw::Screen::width),
                                       static_cast<float>(sw::Screen::height)};
        return instance.Get();
    }

    // Shows the panel of type P (created from its template on first use) and
    // pushes it, unless it is on the stack already: then it is only re-shown in
    // place (Duplicate: a copy is shown and pushed). Null when the template is
    // missing or has no P; nothing else changes then.
    template <class P>
    P* Show(const PanelData& data = {}, ShowType showType = ShowType::KeepCurrent) {
        static_assert(DeclaresOwnName<P>(), "a panel class needs its own SW_COMPONENT name");
        return sw::KindCast<P>(ShowPanel(P::kTypeName, &IsA<P>, data, showType));
    }
    // Pops and hides the top panel if it is a P, then re-shows the new top;
    // logs an error when the top is another panel.
    template <class P>
    void Hide(const PanelData& data = {}) {
        static_assert(DeclaresOwnName<P>(), "a panel class needs its own SW_COMPONENT name");
        HidePanel(P::kTypeName, data);
    }

protected:
    // The first manager registers itself and survives scene loads; a second one
    // is destroyed at once. A manager with its own Awake replaces this.
    void Awake() override {
        T* self = static_cast<T*>(this);
        if (!instance) instance = self;
        if (instance.Get() != self) {
            sw::DestroyImmediate(gameObject());
            return;
        }
        sw::DontDestroyOnLoad(gameObject());
    }

    static inline sw::Handle<T> instance;

private:
    template <class P>
    static bool IsA(const Panel& p) {
        return sw::KindCast<P>(&p) != nullptr;
    }
    // A class that inherits its name would be taken for its base.
    template <class P>
    static constexpr bool DeclaresOwnName() {
        return std::is_base_of_v<Panel, P> &&
               std::is_same_v<decltype(&P::TypeName), const char* (P::*)() const>;
    }
};
