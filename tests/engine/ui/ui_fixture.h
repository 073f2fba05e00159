// A small canvas built in code for the UI tests: a 1080x1920 screen with a
// scaler at the same reference, so canvas units are screen pixels (y flipped),
// and a recorder that logs the pointer events each object receives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_system.h"

namespace sw::test {

class PointerRecorder : public Behaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler {
    SW_COMPONENT(PointerRecorder)
    SW_INTERFACES(IPointerDownHandler, IPointerUpHandler, IPointerClickHandler)
public:
    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    void OnPointerDown(const PointerEventData&) override {
        Journal().push_back("down:" + gameObject()->Name());
    }
    void OnPointerUp(const PointerEventData&) override { Journal().push_back("up:" + gameObject()->Name()); }
    void OnPointerClick(const PointerEventData&) override {
        Journal().push_back("click:" + gameObject()->Name());
    }
};

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        Screen::width = 1080;
        Screen::height = 1920;
        Screen::pixelRatio = 1;
        Input::BeginFrame();
        PointerRecorder::Journal().clear();
        canvas = engine.activeScene().CreateGameObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto* scaler = canvas->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};
        canvas->AddComponent<EventSystem>();
    }

    // A widget at canvas position (x, y from the top-left, the rect's top-left corner).
    GameObject* Widget(const std::string& name, GameObject* parent, float x, float y, float w, float h,
                       bool image = true, bool recorder = false) {
        GameObject* go = engine.activeScene().CreateGameObject(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->sizeDelta = {w, h};
        rt->anchoredPosition = {x, -y};
        if (image) go->AddComponent<Image>();
        if (recorder) go->AddComponent<PointerRecorder>();
        return go;
    }
    Text* Label(GameObject* parent, const std::string& s) {
        GameObject* go = engine.activeScene().CreateGameObject(parent->Name() + "Label", parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {0, 0};
        auto* t = go->AddComponent<Text>();
        t->text = s;
        return t;
    }

    // One frame with these pointer events fed before it, as a device would.
    void Frame(std::initializer_list<PointerEvent> events = {}) {
        Input::BeginFrame();
        for (const PointerEvent& e : events) Input::Pointer(e);
        engine.Frame(1.0 / 60);
    }
    void Tap(Vec2 p) { Frame({{PointerEvent::Kind::Down, p, 0}, {PointerEvent::Kind::Up, p, 0}}); }
    static std::vector<std::string>& Journal() { return PointerRecorder::Journal(); }

    Services services;  // fresh for each test, and outlives the engine
    Engine engine;
    GameObject* canvas = nullptr;
};

}  // namespace sw::test
