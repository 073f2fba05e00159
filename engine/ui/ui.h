// The canvas user interface: a screen-space-overlay Canvas scaled by a
// CanvasScaler, rect layout (RectTransform), widgets (Image, Text, Slider,
// ScrollRect, CanvasGroup) and the EventSystem that hit-tests pointers and
// delivers down, up and click to the topmost raycast target.
//
// Widgets are components on ordinary scene objects, authored in templates and
// scenes like any other. Sibling order is draw order: a later sibling is drawn
// over an earlier one and is hit first. The UI never calls the GPU: each frame
// it produces draw data that the platform renderer draws.
#pragma once
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace sw {

class GameObject;

// The screen the UI is laid out on, in physical pixels; set by the backend
// before every frame. pixelRatio is device pixels per CSS/logical pixel.
struct Screen {
    static inline int width = 720;
    static inline int height = 1280;
    static inline float pixelRatio = 1;
};

// What a pointer handler receives. Positions are screen pixels, origin top-left, y down.
struct PointerEventData {
    Vec2 position;
    Vec2 pressPosition;
    int pointerId = 0;
    Handle<GameObject> pointerPress;  // the object that took the pointer down
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};

// Rect layout of a UI object inside its parent's rect, in canvas (reference) units:
// anchors and pivot are 0..1 of the parent, x from the left, y from the bottom.
class RectTransform : public Component {
    SW_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};
};

class Canvas : public Behaviour {
    SW_COMPONENT(Canvas)
public:
    enum class RenderMode { ScreenSpaceOverlay };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // canvases draw in this order, higher on top
};

class CanvasScaler : public Behaviour {
    SW_COMPONENT(CanvasScaler)
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 width, 1 height, blended in log space
};

// Alpha and interaction for a whole subtree (fades).
class CanvasGroup : public Behaviour {
    SW_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Hit-tests pointers against raycast targets and delivers pointer events; keeps
// the currently selected widget.
class EventSystem : public Behaviour {
    SW_COMPONENT(EventSystem)
public:
    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* go) { selected_ = go; }

private:
    Handle<GameObject> selected_;
};

}  // namespace sw
