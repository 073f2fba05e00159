// The ad overlay: built in code (it is the SDK's, not an authored panel),
// refreshed from the SDK's ShowState every frame.
#include "game/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "sdk/admediation/admediation.h"

using sw::admediation::AdMediation;
using sw::admediation::ShowState;

namespace {

// Alpha is what separates the shades: at 0.94 this one leaves the game barely visible behind an
// ad, while the question's shade at 0.5 keeps the video readable beneath it.
constexpr sw::Color kShade{0.04f, 0.05f, 0.08f, 0.94f};
constexpr sw::Color kCard{0.97f, 0.97f, 0.95f, 1};
constexpr sw::Color kInk{0.12f, 0.13f, 0.16f, 1};
constexpr sw::Color kMuted{0.45f, 0.47f, 0.52f, 1};
constexpr sw::Color kAccent{0.98f, 0.64f, 0.38f, 1};
constexpr sw::Color kWhite{1, 1, 1, 1};
constexpr sw::Color kTrack{1, 1, 1, 0.18f};
constexpr sw::Color kButton{0.20f, 0.22f, 0.27f, 1};
constexpr sw::Color kConfirmShade{0, 0, 0, 0.5f};
// 1080 * 50 / 320 is 168.75, kept as a whole 168 canvas units; BannerHeight() gives the height in
// screen pixels instead.
constexpr float kBannerUnits = 168;  // 50 of 320 on the 1080-unit-wide canvas

// Serial of the engine the overlay was last installed for. Install() and Find() compare it with
// the current engine, so an overlay left from an earlier engine is not taken for this one's.
uint64_t& InstalledEngine() {
    static uint64_t serial = 0;
    return serial;
}
sw::Handle<AdOverlay>& Installed() {
    static sw::Handle<AdOverlay> h;
    return h;
}

// Placement of one piece inside its parent: min and max are fractions of the parent, and size is
// added to the span between them. Where min equals max on an axis, size is the whole extent there;
// where they differ, a negative size is an inset.
struct Anchors {
    sw::Vec2 min{0, 0}, max{1, 1};
    sw::Vec2 pivot{0.5f, 0.5f};
    sw::Vec2 size{0, 0};
    sw::Vec2 pos{0, 0};
};

// The layout as constants: built from literals at each call, they cost code at every piece.
constexpr Anchors kStretch{};
constexpr Anchors kBannerAt{{0, 0}, {1, 0}, {0.5f, 0}, {0, kBannerUnits}, {0, 0}};
constexpr Anchors kTagAt{{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {90, 70}, {24, 0}};
// On a 1080-wide banner the text is 1080 - 150 = 930 wide and starts at 140, so it ends at 1070.
// The tag ends at 24 + 90 = 114, which leaves a gap of 26 before the text.
constexpr Anchors kBannerTextAt{{0, 0}, {1, 1}, {0, 0.5f}, {-150, 0}, {140, 0}};
constexpr Anchors kCardAt{{0.08f, 0.2f}, {0.92f, 0.8f}};
constexpr Anchors kCardTitleAt{{0, 1}, {1, 1}, {0.5f, 1}, {-96, 90}, {0, -24}};
constexpr Anchors kCardArtAt{{0.06f, 0.34f}, {0.94f, 0.84f}};
constexpr Anchors kCardBodyAt{{0.06f, 0.08f}, {0.94f, 0.3f}};
constexpr Anchors kCardCloseAt{{1, 1}, {1, 1}, {1, 1}, {120, 120}, {-20, -20}};
// Shares the card's top right corner with the close button. The two do not collide because
// Refresh() empties this text once closing is allowed.
constexpr Anchors kCloseInAt{{1, 1}, {1, 1}, {1, 1}, {360, 120}, {-24, -20}};
constexpr Anchors kVideoTitleAt{{0, 0.86f}, {1, 0.92f}};
constexpr Anchors kVideoArtAt{{0.06f, 0.36f}, {0.94f, 0.8f}};
// Both anchors sit at 0.24 of the height, so the bar is exactly 28 units tall, and the corner
// radius of 14 used in Build() rounds its ends fully.
constexpr Anchors kTrackAt{{0.1f, 0.24f}, {0.9f, 0.24f}, {0.5f, 0.5f}, {0, 28}, {0, 0}};
constexpr Anchors kVideoLeftAt{{0, 0.14f}, {1, 0.2f}};
constexpr Anchors kVideoCloseAt{{1, 1}, {1, 1}, {1, 1}, {120, 120}, {-40, -40}};
constexpr Anchors kConfirmCardAt{{0.08f, 0.36f}, {0.92f, 0.62f}};
constexpr Anchors kConfirmTitleAt{{0, 0.66f}, {1, 0.92f}};
constexpr Anchors kConfirmBodyAt{{0, 0.46f}, {1, 0.64f}};
constexpr Anchors kKeepAt{{0.06f, 0.1f}, {0.47f, 0.38f}};
constexpr Anchors kConfirmCloseAt{{0.53f, 0.1f}, {0.94f, 0.38f}};

// Adds a child in the parent's own scene. Siblings draw in order, so the order of calls decides
// what lies on top.
sw::GameObject* Node(sw::GameObject* parent, const char* name, const Anchors& a = kStretch) {
    sw::GameObject* go = parent->scene()->CreateGameObject(name, parent->transform());
    auto* rt = go->AddComponent<sw::RectTransform>();
    rt->anchorMin = a.min;
    rt->anchorMax = a.max;
    rt->pivot = a.pivot;
    rt->sizeDelta = a.size;
    rt->anchoredPosition = a.pos;
    return go;
}

// Presses pass by the image unless raycast is asked for, so a backdrop or button that must stop
// them has to say so.
sw::Image* Fill(sw::GameObject* go, const sw::Color& c, float radius = 0, bool raycast = false) {
    auto* img = go->AddComponent<sw::Image>();
    img->color = c;
    img->cornerRadius = radius;
    img->raycastTarget = raycast;
    return img;
}

sw::Text* Label(sw::GameObject* parent, const char* name, const Anchors& a, const char* text, float size,
                const sw::Color& c, sw::Text::Anchor align = sw::Text::Anchor::MiddleCenter) {
    auto* t = Node(parent, name, a)->AddComponent<sw::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = c;
    t->alignment = align;
    return t;
}

sw::GameObject* Button(sw::GameObject* parent, const char* name, const Anchors& a, const char* text,
                       const sw::Color& c, float radius, sw::Callback<void()> onClick) {
    sw::GameObject* go = Node(parent, name, a);
    Fill(go, c, radius, true);
    go->AddComponent<AdOverlayButton>()->onClick = std::move(onClick);
    Label(go, "Label", kStretch, text, 44, kWhite);
    return go;
}

// Compares the object's own flag, not whether its parents show, so a piece under a hidden panel is
// still set correctly. An empty handle or an unchanged state does nothing, which lets Refresh()
// call this every frame.
void SetActive(const sw::Handle<sw::GameObject>& go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

// Returns the existing overlay when it belongs to the current engine and is still alive; otherwise
// builds a new one and points the input hook at the current engine.
AdOverlay* AdOverlay::Install() {
    sw::Engine& engine = sw::Engine::Current();
    if (InstalledEngine() == engine.serial() && Installed()) return Installed().Get();
    InstalledEngine() = engine.serial();
    sw::GameObject* go = engine.activeScene().CreateGameObject("AdOverlay");
    Installed() = go->AddComponent<AdOverlay>();
    // First of the frame's input hooks when installed before the scenes load; it lasts
    // as long as this engine.
    static sw::ScopedConnection inputPhase;
    // The hook captures nothing and looks the overlay up on each call, so it holds no pointer to
    // an overlay that may be gone.
    inputPhase = engine.OnPhase(sw::FramePhase::Input).Connect([] {
        if (!covering()) return;
        // The arrows are the ad's too, so the focus ring can only be on its one
        // button (the question's first): Enter and Space press that, as Back does.
        const bool key = sw::Input::GetKeyDown(sw::Key::Escape) || sw::Input::GetKeyDown(sw::Key::Enter) ||
                         sw::Input::GetKeyDown(sw::Key::Space);
        if (key)
            if (AdOverlay* overlay = Installed().Get()) overlay->OnBack();
        // Comes after the keys are read, and runs even when OnBack() has just closed the ad, so
        // the press that closed it does not also reach the game.
        sw::Input::Capture();
    });
    return Installed().Get();
}

// Never creates an overlay. HasCurrent() is tested first, so this can be called with no engine
// running.
AdOverlay* AdOverlay::Find() {
    if (!sw::Engine::HasCurrent() || InstalledEngine() != sw::Engine::Current().serial()) return nullptr;
    return Installed().Get();
}

// Asks the SDK rather than the widgets, so it holds from the moment an ad is up, before the next
// Refresh() shows it.
bool AdOverlay::covering() {
    return AdMediation::Showing().kind != ShowState::Kind::None;
}

// Height in screen pixels, or 0 when the banner is hidden or has no laid-out rect. At half a pixel
// per canvas unit, 168 units come back as 84.
float AdOverlay::BannerHeight() const {
    if (!banner_ || !banner_->activeSelf()) return 0;
    sw::Rect r;
    return sw::UI::ScreenRect(banner_.Get(), r) ? r.h : 0.0f;
}

// Build() must run before Refresh(), which writes through the label and bar pointers without
// checking them.
void AdOverlay::Awake() {
    sw::DontDestroyOnLoad(gameObject());
    Build();
    Refresh();
}

void AdOverlay::Update() {
    Refresh();
    // Its countdown and bar move on with no timer to say so: a backend at rest keeps drawing them.
    if (onScreen_) sw::Engine::Current().WantNextFrame();
}

// Creates every panel once, all of them active; the Refresh() that follows in Awake() hides what
// is not wanted. The root's children are made back to front: banner, shade, the two ad panels,
// then the question.
void AdOverlay::Build() {
    sw::GameObject* root = gameObject();
    root->AddComponent<sw::Canvas>()->sortingOrder = kSortingOrder;
    auto* scaler = root->AddComponent<sw::CanvasScaler>();
    scaler->uiScaleMode = sw::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->screenMatchMode = sw::CanvasScaler::ScreenMatchMode::Expand;
    // Its own, so presses are hit-tested (and kept from the swipes) before any panel exists.
    root->AddComponent<sw::EventSystem>();

    // The banner first: an ad on screen covers it.
    sw::GameObject* banner = Node(root, "Banner", kBannerAt);
    Fill(banner, kCard);  // display only: presses fall through to the game
    sw::GameObject* tag = Node(banner, "Tag", kTagAt);
    Fill(tag, kAccent, 10);
    Label(tag, "Label", kStretch, "AD", 40, kWhite);
    Label(banner, "Text", kBannerTextAt, "Advertisement", 52, kInk, sw::Text::Anchor::MiddleLeft);
    banner_ = banner;

    sw::GameObject* shade = Node(root, "Shade");
    Fill(shade, kShade, 0, true);  // takes every press while an ad is up
    shade_ = shade;

    // Every button calls back through one lambda type, told apart by what it does.
    enum class Press { Close, Keep, CloseEarly };
    // Makes a button's callback. The kind is captured by value because it is gone once this
    // returns; the overlay is captured as a raw pointer, which suits buttons living under its own
    // object.
    const auto press = [this](Press what) {
        return [this, what] {
            if (what == Press::Close) return OnClose();
            confirm_ = false;
            if (what == Press::CloseEarly) AdMediation::Close();  // early: no reward
        };
    };

    sw::GameObject* inter = Node(root, "Interstitial");
    sw::GameObject* card = Node(inter, "Card", kCardAt);
    Fill(card, kCard, 48, true);
    Label(card, "Title", kCardTitleAt, "ADVERTISEMENT", 40, kMuted, sw::Text::Anchor::MiddleLeft);
    sw::GameObject* art = Node(card, "Art", kCardArtAt);
    Fill(art, kAccent, 32);
    Label(art, "Text", kStretch, "Your ad here", 96, kWhite);
    Label(card, "Body", kCardBodyAt, "A message from a sponsor", 52, kInk);
    // Kept in a member because Refresh() hides it until the SDK allows closing. The video's close
    // button is always there, so it needs none.
    interClose_ = Button(card, "Close", kCardCloseAt, "X", kButton, 60, press(Press::Close));
    interCloseIn_ = Label(card, "CloseIn", kCloseInAt, "", 38, kMuted, sw::Text::Anchor::MiddleRight);
    inter_ = inter;

    sw::GameObject* video = Node(root, "Video");
    Label(video, "Title", kVideoTitleAt, "REWARDED VIDEO", 44, kMuted);
    sw::GameObject* screen = Node(video, "Art", kVideoArtAt);
    Fill(screen, kAccent, 36);
    videoCaption_ = Label(screen, "Text", kStretch, "Watch to the end", 80, kWhite);
    sw::GameObject* track = Node(video, "Progress", kTrackAt);
    Fill(track, kTrack, 14);
    videoFill_ = Fill(Node(track, "Fill"), kWhite, 14);
    videoFill_->type = sw::Image::Type::Filled;
    videoLeft_ = Label(video, "Left", kVideoLeftAt, "", 52, kWhite);
    Button(video, "Close", kVideoCloseAt, "X", kButton, 60, press(Press::Close));
    video_ = video;

    // Made last so that it draws over the video, and its full-size backdrop takes presses, so the
    // video's own close button cannot be pressed while the question is open.
    sw::GameObject* confirm = Node(root, "Confirm");
    Fill(confirm, kConfirmShade, 0, true);
    sw::GameObject* box = Node(confirm, "Card", kConfirmCardAt);
    Fill(box, kCard, 40, true);
    Label(box, "Title", kConfirmTitleAt, "Close the video?", 64, kInk);
    Label(box, "Body", kConfirmBodyAt, "Closing now earns no reward.", 44, kMuted);
    Button(box, "Keep", kKeepAt, "Keep watching", kAccent, 28, press(Press::Keep));
    Button(box, "Close", kConfirmCloseAt, "Close", kButton, 28, press(Press::CloseEarly));
    confirmBox_ = confirm;
}

// Steps back one level at a time. On an unfinished video the first press opens the question and
// the next one closes it again, so this key path alone never gives up the reward.
void AdOverlay::OnBack() {
    if (confirm_) {
        confirm_ = false;  // out of the question, back to the video
        return;
    }
    const ShowState show = AdMediation::Showing();
    // The close button is hidden at this point, so a key must not do what a press could not.
    if (show.kind == ShowState::Kind::Interstitial && !show.closeAllowed) return;
    OnClose();
}

// Setting confirm_ shows nothing by itself; the next Refresh() brings up the question, and it does
// not skip because an ad is on screen.
void AdOverlay::OnClose() {
    const ShowState show = AdMediation::Showing();
    if (show.kind == ShowState::Kind::RewardedVideo && !show.finished)
        confirm_ = true;  // it would cost the reward: ask first
    else
        AdMediation::Close();
}

void AdOverlay::Refresh() {
    // Between ads nothing changes unless the SDK says so; an ad on screen counts down every frame.
    const uint64_t version = AdMediation::StateVersion();
    // onScreen_ still holds the previous refresh's answer here, so the call after an ad ends gets
    // through and hides its panels. refreshed_ lets the first call through whatever the version
    // is.
    if (refreshed_ && version == version_ && !onScreen_) return;
    refreshed_ = true;
    version_ = version;
    const ShowState show = AdMediation::Showing();
    const bool inter = show.kind == ShowState::Kind::Interstitial;
    const bool video = show.kind == ShowState::Kind::RewardedVideo;
    onScreen_ = inter || video;
    // Drops an open question when the video finishes or goes away, since no reward is at stake any
    // more. It has to come before confirmBox_ is set from the flag below.
    if (!video || show.finished) confirm_ = false;
    SetActive(banner_, AdMediation::Banner().visible);
    SetActive(shade_, inter || video);
    SetActive(inter_, inter);
    SetActive(video_, video);
    SetActive(confirmBox_, confirm_);
    if (inter) {
        SetActive(interClose_, show.closeAllowed);
        // Rounded up, so 4.2 seconds reads as 5 and the last fraction of a second still reads as
        // 1.
        interCloseIn_->text =
            show.closeAllowed ? "" : "Close in " + std::to_string(static_cast<int>(std::ceil(show.closeIn)));
    }
    if (video) {
        videoCaption_->text = show.finished ? "Reward earned!" : "Watch to the end";
        // 7.5 seconds of 30 fills a quarter. A video with no length shows a full bar instead of
        // dividing by zero, and the clamp holds an elapsed time that runs past the end.
        videoFill_->fillAmount =
            show.length > 0 ? std::clamp(static_cast<float>(show.elapsed / show.length), 0.0f, 1.0f) : 1;
        // The small subtraction absorbs floating-point noise: 5.0000001 would otherwise round up
        // to 6. The max keeps a negative remainder from showing.
        const int left = std::max(0, static_cast<int>(std::ceil(show.remaining - 1e-6)));
        videoLeft_->text = show.finished ? "Done" : std::to_string(left) + " s left";
    }
}
