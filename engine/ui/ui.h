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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/sprite.h"

namespace sw {

class GameObject;
class RectTransform;

// The screen the UI is laid out on, in physical pixels; set by the backend
// before every frame. pixelRatio is device pixels per CSS/logical pixel.
struct Screen {
    static constexpr int kStartWidth = 720, kStartHeight = 1280;
    static inline int width = kStartWidth;
    static inline int height = kStartHeight;
    static inline float pixelRatio = 1;
    // As a process starts: what a run builds before its first frame must not
    // depend on the screen an earlier run in the same process ended on.
    static void Reset() {
        width = kStartWidth;
        height = kStartHeight;
        pixelRatio = 1;
    }
};

// A screen rectangle: pixels, origin top-left, y down.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const Rect&) const = default;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    Rect Intersect(const Rect& o) const;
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
// The rect's size is the anchors' span of the parent plus sizeDelta (so stretch
// anchors with sizeDelta 0 fill the parent); its pivot sits at the anchors' point
// (between the anchors, by pivot) plus anchoredPosition. The Transform's local
// scale scales the rect about its pivot, and its local position (x, y) adds to
// anchoredPosition, so tweens of either move and press widgets. An object under
// a canvas without a RectTransform fills its parent.
class RectTransform : public Component {
    SW_COMPONENT(RectTransform)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    Vec2 anchoredPosition{0, 0};
};

// The root of a UI tree, drawn over the 3D scene covering the whole screen.
class Canvas : public Behaviour {
    SW_COMPONENT(Canvas)
public:
    enum class RenderMode { ScreenSpaceOverlay };
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // canvases draw in this order, higher on top; equal ones in scene order
};

class CanvasScaler : public Behaviour {
    SW_COMPONENT(CanvasScaler)
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // Expand keeps the whole reference in view (a portrait layout in a landscape
    // window gets room at the sides, not a squashed middle); Shrink fills the screen with it.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    Vec2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;  // MatchWidthOrHeight: 0 width, 1 height, blended in log space
    float scaleFactor = 1;            // ConstantPixelSize: units per logical pixel
    // Expand: the height of the reference that must stay in view on a screen
    // wider than the reference (0: all of it). A portrait layout on a landscape
    // phone otherwise shrinks to a third of its size, its buttons below a thumb.
    float minimumHeight = 0;

    // Screen pixels per canvas unit for a screen of width x height pixels.
    float ScaleFor(float width, float height, float pixelRatio) const;
};

// Alpha and interaction for a whole subtree (fades). Alpha multiplies down the
// tree; at 0 nothing below is drawn or hit. Not interactable: presses on the
// subtree are taken (nothing below gets them) but deliver nothing. Not blocking:
// the subtree is not hit at all, presses fall through to what lies beneath.
class CanvasGroup : public Behaviour {
    SW_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Something the UI draws: a colour and whether it takes pointer presses.
class Graphic : public Behaviour {
    SW_KIND(Graphic)
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
};

// A rectangle: a sprite (image file, or a described shape drawn filling the
// rect in its colour, ringed in its accent) or a plain colour, tinted by color. Simple draws the sprite
// stretched over the rect; Sliced keeps `border` (left, bottom, right, top, in image pixels) unstretched
// (nine-slice); Filled draws the left fillAmount of it. cornerRadius (canvas units) rounds the corners of any
// type. overrideSprite, when set, is drawn instead of sprite.
class Image : public Graphic {
    SW_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Filled };
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Sprite> overrideSprite;
    Type type = Type::Simple;
    float cornerRadius = 0;
    std::vector<float> border;  // [left, bottom, right, top] in image pixels, for Sliced
    float fillAmount = 1;

    const Sprite* activeSprite() const { return overrideSprite ? overrideSprite.get() : sprite.get(); }
};

// A text label in the game's distance-field font. fontSize is the em in canvas
// units (capitals are 0.7 of it); lines wrap at the rect's width when `wrap`
// is set and break at '\n' always. outlineColor with alpha 0 draws no outline.
// Labels do not take presses unless raycastTarget is set.
class Text : public Graphic {
    SW_COMPONENT(Text)
public:
    enum class Anchor {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 40;
    Anchor alignment = Anchor::MiddleCenter;
    bool wrap = true;
    float lineSpacing = 1;
    Color outlineColor{0, 0, 0, 0};
};

// A value between minValue and maxValue shown by stretching fillRect across its
// parent from the left. Display only: presses go to whatever handles them.
class Slider : public Behaviour {
    SW_COMPONENT(Slider)
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;  // read clamped to [minValue, maxValue]
    Handle<RectTransform> fillRect;
    float normalizedValue() const;  // 0..1
    void ApplyFill();               // the layout calls it each frame
};

// A scroll view: content (a child rect, usually taller than the view) is moved
// inside the viewport (its own rect when no viewport is set) by dragging it with
// touch or mouse and by the wheel, keeps sliding after a flick (inertia) and is
// held inside the viewport (clamped). Everything below is clipped to the viewport.
class ScrollRect : public Behaviour {
    SW_COMPONENT(ScrollRect)
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 60;     // canvas units per wheel notch
    Vec2 velocity{};                  // screen pixels per second (y down), while sliding

    bool dragging() const { return dragging_; }
    // Moves the content by a screen-pixel delta (y down), clamped; used by drags and the wheel.
    void ScrollBy(Vec2 screenDelta);
    void BeginDrag();
    void Drag(Vec2 screenDelta);
    void EndDrag();
    void Update() override;

private:
    bool dragging_ = false;
    Vec2 frameDrag_{};  // pixels dragged since the last Update
};

// Hit-tests pointers against raycast targets and delivers pointer events; keeps
// the currently selected widget. Presses are hit-tested against the UI as it is
// laid out at that moment; down, up and click go to the nearest object, from the
// hit one up through its parents, that handles them (so a label inside a button
// presses the button). A press that travels more than dragThreshold pixels is a
// drag (a scroll when inside a ScrollRect) and not a click; a click needs the
// release over the same handler. Only the first pointer down is followed.
// Any number of EventSystems may exist: the first enabled one processes input,
// and the selection is shared.
class EventSystem : public Behaviour {
    SW_COMPONENT(EventSystem)
public:
    GameObject* currentSelectedGameObject() const { return selected().Get(); }
    void SetSelectedGameObject(GameObject* go) { selected() = go; }
    float dragThreshold = 10;  // logical pixels (times Screen::pixelRatio)

    // The EventSystem processing input, or null when none is enabled.
    static EventSystem* current();
    void OnEnable() override;
    void OnDisable() override;

private:
    static Handle<GameObject>& selected() {
        static Handle<GameObject> s;
        return s;
    }
};

// Marks the widget that keyboard and gamepad focus goes to first when it shows
// (the panel's main way on).
class FocusDefault : public Behaviour {
    SW_COMPONENT(FocusDefault)
};

// The focus ring: a light band edged in dark, so one of them reads on any fill.
inline constexpr Color kFocusRingLight{1.0f, 0.84f, 0.25f, 1};
inline constexpr Color kFocusRingDark{0.1f, 0.08f, 0.16f, 0.9f};

// Registers the UI components with their authored fields; RegisterEngineTypes calls it.
void RegisterUITypes();

}  // namespace sw
