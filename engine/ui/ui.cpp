// Widget behaviour (slider fill, scrolling, the event system registry), draw
// list batching, and the UI types' registration with their authored fields.
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/services.h"
#include "engine/resources/component_registry.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_system.h"

namespace sw {

// Slider ---------------------------------------------------------------------

float Slider::normalizedValue() const {
    // An empty or inverted range reads as 0, which also keeps the division below from a zero
    // divisor. A range of 10 to 20 with value 15 gives 0.5.
    if (maxValue <= minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::ApplyFill() {
    // Only the horizontal anchors move, so the bar spans that share of its parent's width while
    // its vertical layout stays as authored. Without a fill rectangle nothing happens.
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = normalizedValue();
    }
}

// ScrollRect -----------------------------------------------------------------

void ScrollRect::ScrollBy(Vec2 d) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect cr, vr;
    Vec2 s{1, 1};
    // Without a viewport, the object's own rectangle is the window the content scrolls in.
    GameObject* view = viewport ? viewport->gameObject() : gameObject();
    // If either rectangle cannot be had, the content and the velocity are left as they are.
    if (!UI::ScreenRect(c->gameObject(), cr, &s) || !UI::ScreenRect(view, vr)) return;
    // Content is held so that it never leaves a gap inside the viewport; content
    // smaller than the viewport stays at its start (top, or left).
    auto clampAxis = [](float delta, float c0, float cSize, float v0, float vSize) {
        if (cSize <= vSize) return v0 - c0;
        // The bounds are the moves that would bring the content's end, or its start, level with
        // the viewport's. For a viewport at 0 of size 100 and content at -50 of size 300, a move
        // may run from -150 to 50.
        return std::clamp(delta, (v0 + vSize) - (c0 + cSize), v0 - c0);
    };
    const float dx = horizontal ? clampAxis(d.x, cr.x, cr.w, vr.x, vr.w) : 0;
    const float dy = vertical ? clampAxis(d.y, cr.y, cr.h, vr.y, vr.h) : 0;
    // A shortened move means the content met its limit, so the glide on that axis ends. This also
    // clears any speed on an axis that does not scroll. The tolerance absorbs float rounding in
    // the clamp.
    if (std::fabs(dx - d.x) > 1e-3f) velocity.x = 0;
    if (std::fabs(dy - d.y) > 1e-3f) velocity.y = 0;
    // The move is in screen units and anchoredPosition in the canvas's own, so it is divided by
    // the scale: 20 at scale 2 moves the content by 10. A zero scale leaves the axis alone.
    if (s.x != 0) c->anchoredPosition.x += dx / s.x;
    if (s.y != 0) c->anchoredPosition.y -= dy / s.y;  // canvas y grows upward
}

void ScrollRect::BeginDrag() {
    dragging_ = true;
    // Stops a glide still under way, so the content holds still when it is caught.
    velocity = {0, 0};
    frameDrag_ = {0, 0};
}

void ScrollRect::Drag(Vec2 d) {
    ScrollBy(d);
    // The content has already moved, but the distance is also summed here, since several drags may
    // arrive before Update turns the total into a speed. The sum takes the move as asked, not as
    // clamped.
    frameDrag_ = frameDrag_ + d;
}

void ScrollRect::EndDrag() {
    // The velocity is kept, and Update carries the glide on from it.
    dragging_ = false;
}

void ScrollRect::Update() {
    const float dt = GetTime().unscaledDeltaTime;
    // dt is a divisor below, so a frame that took no time is skipped. The drag total then waits
    // for the next one.
    if (dt <= 0) return;
    if (dragging_) {
        const Vec2 v = frameDrag_ * (1.0f / dt);
        // Moves the speed part of the way towards this frame's. At dt 1/60, k is about 0.17, so a
        // drag of 10 a frame (600 a second) lifts it from 0 to about 100. Holding still feeds in
        // zeros, so a pause before release weakens the glide. The cap at 1 prevents overshoot on
        // frames longer than 0.1 s.
        const float k = std::min(1.0f, dt * 10);
        velocity = velocity + (v - velocity) * k;
        frameDrag_ = {0, 0};
        return;
    }
    // Below one unit a second the glide is over. The test is on the squared length, which needs no
    // square root.
    if (!inertia || velocity.SqrMagnitude() < 1) {
        velocity = {0, 0};
        return;
    }
    ScrollBy(velocity * dt);
    // The rate is the share of speed left after one second, whatever the frame rate: at 0.25, half
    // a second leaves half and two such steps leave a quarter. The clamp keeps a rate above 1 from
    // speeding the glide up. It runs after ScrollBy, which may have zeroed an axis.
    velocity = velocity * std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
}

// EventSystem ----------------------------------------------------------------

namespace {
// Kept in Services, so the list belongs to the current set of services rather than to the whole
// process. It holds handles in the order the systems were enabled.
struct EnabledList {
    std::vector<Handle<EventSystem>> systems;
};
std::vector<Handle<EventSystem>>& EnabledSystems() {
    return Services::Current().Get<EnabledList>().systems;
}
}  // namespace

EventSystem* EventSystem::current() {
    auto& list = EnabledSystems();
    // Handles that no longer lead to an object are dropped first, so the front is the
    // longest-enabled system still alive.
    std::erase_if(list, [](const Handle<EventSystem>& h) { return !h; });
    return list.empty() ? nullptr : list.front().Get();
}

void EventSystem::OnEnable() {
    EnabledSystems().push_back(this);
    UI::Attach();
}

void EventSystem::OnDisable() {
    // Removes this system along with any dead handles. If it was the current one, the next in the
    // list takes over.
    std::erase_if(EnabledSystems(), [this](const Handle<EventSystem>& h) { return !h || h.Get() == this; });
}

// Draw list ------------------------------------------------------------------

void UIDrawList::AddQuad(const UIVertex v[4], const std::string& texture, UIMaterial material,
                         const Rect& clip) {
    // Only the last command is considered for joining. Reaching back to an earlier one with the
    // same texture would draw this quad beneath those added since.
    UIDrawCommand* cmd = commands.empty() ? nullptr : &commands.back();
    const auto base = static_cast<uint32_t>(vertices.size());
    // 16-bit indices: a command spans at most 65536 vertices from its offset.
    if (!cmd || cmd->texture != texture || cmd->material != material || !(cmd->clip == clip) ||
        base + 4 - cmd->vertexOffset > 65536) {
        commands.push_back({{}, material, clip, base, static_cast<uint32_t>(indices.size()), 0});
        // Taken again because push_back may have moved the commands.
        cmd = &commands.back();
        // Takes over a string left from an earlier command, so that the assign below can reuse its
        // memory instead of allocating.
        if (!spareTextures_.empty()) {
            cmd->texture = std::move(spareTextures_.back());
            spareTextures_.pop_back();
        }
        cmd->texture.assign(texture);
    }
    // Indices count from the command's own vertexOffset. The limit tested above keeps this at
    // 65532 or less, so i + 3 still fits in 16 bits.
    const auto i = static_cast<uint16_t>(base - cmd->vertexOffset);
    vertices.insert(vertices.end(), v, v + 4);
    // One insert: six push_backs would each carry their own growth path.
    const uint16_t quad[6] = {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                              i, static_cast<uint16_t>(i + 2), static_cast<uint16_t>(i + 3)};
    indices.insert(indices.end(), quad, quad + 6);
    // The quad is two triangles, 0 1 2 and 0 2 3, so its corners must come in order around the
    // edge.
    cmd->indexCount += 6;
}

// Registration ---------------------------------------------------------------

namespace {

// Accepts either a name or its position in `names`, and both end as a cast of that position. With
// kImageTypes, "Sliced" and 1 give the same value. Names must match exactly, case included.
template <class E, size_t N>
bool ReadEnumName(const Json& j, E& dst, FieldContext& ctx, const char* const (&names)[N]) {
    // The range is tested before the cast, so a negative or too large number falls through to the
    // error instead of becoming a value without a name.
    if (j.is_number_integer() && j.get<int64_t>() >= 0 && j.get<int64_t>() < static_cast<int64_t>(N)) {
        dst = static_cast<E>(j.get<int64_t>());
        return true;
    }
    // Built while searching, so that when nothing matches the message can list every accepted
    // name.
    std::string all;
    for (size_t i = 0; i < N; ++i) {
        if (j.is_string() && j.get_ref<const std::string&>() == names[i]) {
            dst = static_cast<E>(i);
            return true;
        }
        if (i) all += ", ";
        all += names[i];
    }
    return ctx.Fail("expected one of " + all);
}

// Each name's position is cast straight to the enum, so these lists must keep the order of the
// enumerators: "MiddleCenter" is read as 4. A new enumerator needs its name at the same place.
constexpr const char* kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const char* kImageTypes[] = {"Simple", "Sliced", "Filled"};
constexpr const char* kScaleModes[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
constexpr const char* kMatchModes[] = {"MatchWidthOrHeight", "Expand", "Shrink"};
constexpr const char* kRenderModes[] = {"ScreenSpaceOverlay"};

}  // namespace

// `names` has to be the array itself, as ReadEnumName takes its length from the type. Copy ignores
// the clone map because an enum refers to no other object.
#define SW_NAMED_ENUM_CODEC(Type, names)                                                  \
    template <>                                                                           \
    struct FieldCodec<Type> {                                                             \
        static bool Read(const Json& j, Type& dst, FieldContext& ctx, const FieldSlot&) { \
            return ReadEnumName(j, dst, ctx, names);                                      \
        }                                                                                 \
        static void Copy(const Type& src, Type& dst, const CloneMap&) { dst = src; }      \
    };
// These specialisations must stand before any code that would instantiate FieldCodec for the same
// types, hence their place above RegisterUITypes.
SW_NAMED_ENUM_CODEC(Text::Anchor, kAnchors)
SW_NAMED_ENUM_CODEC(Image::Type, kImageTypes)
SW_NAMED_ENUM_CODEC(CanvasScaler::ScaleMode, kScaleModes)
SW_NAMED_ENUM_CODEC(CanvasScaler::ScreenMatchMode, kMatchModes)
SW_NAMED_ENUM_CODEC(Canvas::RenderMode, kRenderModes)
#undef SW_NAMED_ENUM_CODEC

void RegisterUITypes() {
    Sprite::RegisterAssetType();
    // Static storage gives these tables addresses that are constant expressions and stay valid
    // after the function returns.
    static constexpr FieldDecl kRectTransform[] = {
        SW_FIELD(RectTransform, anchorMin), SW_FIELD(RectTransform, anchorMax),
        SW_FIELD(RectTransform, pivot), SW_FIELD(RectTransform, sizeDelta),
        SW_FIELD(RectTransform, anchoredPosition)};
    static constexpr FieldDecl kCanvas[] = {SW_FIELD(Canvas, renderMode), SW_FIELD(Canvas, sortingOrder)};
    static constexpr FieldDecl kCanvasScaler[] = {
        SW_FIELD(CanvasScaler, uiScaleMode),     SW_FIELD(CanvasScaler, referenceResolution),
        SW_FIELD(CanvasScaler, screenMatchMode), SW_FIELD(CanvasScaler, matchWidthOrHeight),
        SW_FIELD(CanvasScaler, scaleFactor),     SW_FIELD(CanvasScaler, minimumHeight)};
    static constexpr FieldDecl kCanvasGroup[] = {SW_FIELD(CanvasGroup, alpha),
                                                 SW_FIELD(CanvasGroup, interactable),
                                                 SW_FIELD(CanvasGroup, blocksRaycasts)};
    static constexpr FieldDecl kImage[] = {SW_FIELD(Image, color),  SW_FIELD(Image, raycastTarget),
                                           SW_FIELD(Image, sprite), SW_FIELD(Image, overrideSprite),
                                           SW_FIELD(Image, type),   SW_FIELD(Image, cornerRadius),
                                           SW_FIELD(Image, border), SW_FIELD(Image, fillAmount)};
    static constexpr FieldDecl kText[] = {SW_FIELD(Text, text),         SW_FIELD(Text, fontSize),
                                          SW_FIELD(Text, color),        SW_FIELD(Text, alignment),
                                          SW_FIELD(Text, wrap),         SW_FIELD(Text, lineSpacing),
                                          SW_FIELD(Text, outlineColor), SW_FIELD(Text, raycastTarget)};
    static constexpr FieldDecl kSlider[] = {SW_FIELD(Slider, minValue), SW_FIELD(Slider, maxValue),
                                            SW_FIELD(Slider, value), SW_FIELD(Slider, fillRect)};
    // Only authored settings are listed. The velocity and the drag state belong to the running
    // widget and are left out.
    static constexpr FieldDecl kScrollRect[] = {
        SW_FIELD(ScrollRect, content),          SW_FIELD(ScrollRect, viewport),
        SW_FIELD(ScrollRect, horizontal),       SW_FIELD(ScrollRect, vertical),
        SW_FIELD(ScrollRect, inertia),          SW_FIELD(ScrollRect, decelerationRate),
        SW_FIELD(ScrollRect, scrollSensitivity)};
    static constexpr FieldDecl kEventSystem[] = {SW_FIELD(EventSystem, dragThreshold)};
    // Pairs each component type with its field table. FocusDefault has no authored fields and so
    // takes none. A new UI component needs an entry here to be registered with the others.
    static constexpr ComponentDecl kTypes[] = {ComponentOf<RectTransform>(kRectTransform),
                                               ComponentOf<Canvas>(kCanvas),
                                               ComponentOf<CanvasScaler>(kCanvasScaler),
                                               ComponentOf<CanvasGroup>(kCanvasGroup),
                                               ComponentOf<Image>(kImage),
                                               ComponentOf<Text>(kText),
                                               ComponentOf<Slider>(kSlider),
                                               ComponentOf<ScrollRect>(kScrollRect),
                                               ComponentOf<EventSystem>(kEventSystem),
                                               ComponentOf<FocusDefault>()};
    ComponentRegistry::Register(kTypes);
}

}  // namespace sw
