// The ad on screen, drawn with the canvas UI above every panel: while the SDK
// shows an ad, a full-screen layer; an interstitial is a card that says it is an
// advertisement, with a close button once the SDK offers one; a rewarded video
// shows its progress and the seconds left, and closing it early asks to confirm
// (and earns nothing). The banner is a strip at the bottom.
//
// While an ad covers the screen it owns the input: its full-screen shade takes
// every press (so no drag becomes a swipe), and in the input phase, before the
// game's Update, this frame's key presses and swipes are taken away. Back
// (Escape, a gamepad's B), Enter and Space are the ad's close button, as a
// phone's back is: once an interstitial offers its close, and on a video
// (asking first, before the reward is earned; again, it keeps watching).
//
// One object "AdOverlay" per engine, surviving scene loads; paths of its
// buttons (for taps): AdOverlay/Interstitial/Card/Close, AdOverlay/Video/Close,
// AdOverlay/Confirm/Card/Keep, AdOverlay/Confirm/Card/Close. Main thread only.
#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

class AdOverlayButton : public sw::Behaviour, public sw::IPointerClickHandler {
    SW_COMPONENT(AdOverlayButton)
    SW_INTERFACES(sw::IPointerClickHandler)
public:
    sw::Callback<void()> onClick;
    void OnPointerClick(const sw::PointerEventData&) override {
        if (onClick) onClick();
    }
};

class AdOverlay : public sw::Behaviour {
    SW_COMPONENT(AdOverlay)
public:
    // Sorted above every panel canvas.
    static constexpr int kSortingOrder = 1000;

    // The overlay of the current engine, created on first call.
    static AdOverlay* Install();
    // The overlay of the current engine, or null before Install.
    static AdOverlay* Find();

    // An ad covers the screen (the SDK shows one).
    static bool covering();
    // The "close the video early?" question is open.
    bool confirming() const { return confirm_; }
    // Height of the banner strip in screen pixels, 0 while no banner shows.
    float BannerHeight() const;

    void Awake() override;
    void Update() override;

private:
    void Build();
    void Refresh();
    void OnBack();
    void OnClose();

    bool confirm_ = false;
    uint64_t version_ = 0;
    bool refreshed_ = false, onScreen_ = false;
    sw::Handle<sw::GameObject> shade_, inter_, interClose_, video_, confirmBox_, banner_;
    sw::Handle<sw::Text> interCloseIn_, videoCaption_, videoLeft_;
    sw::Handle<sw::Image> videoFill_;
};
