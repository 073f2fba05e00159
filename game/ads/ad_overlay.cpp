// The ad overlay: layout, input capture, drawing.
#include "game/ads/ad_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "sdk/admediation/admediation.h"

using admediation::AdMediation;
using admediation::ShowState;

namespace {

struct OverlayState {
    uint64_t engineSerial = 0;
    bool confirm = false;
    int pressed = 0;  // button under the pointer that went down: 0 none, 1 close, 2 keep, 3 close early
    int lastW = 0, lastH = 0;  // the size last drawn, for hit-testing
};

OverlayState& S() {
    static OverlayState s;
    return s;
}

constexpr sw::Color kShade{0.04f, 0.05f, 0.08f, 0.94f};
constexpr sw::Color kCard{0.97f, 0.97f, 0.95f, 1};
constexpr sw::Color kInk{0.12f, 0.13f, 0.16f, 1};
constexpr sw::Color kMuted{0.45f, 0.47f, 0.52f, 1};
constexpr sw::Color kAccent{0.98f, 0.64f, 0.38f, 1};
constexpr sw::Color kWhite{1, 1, 1, 1};
constexpr sw::Color kTrack{1, 1, 1, 0.18f};
constexpr sw::Color kButton{0.20f, 0.22f, 0.27f, 1};

int ButtonAt(const AdOverlay::Layout& l, const ShowState& show, float x, float y) {
    if (S().confirm) {
        if (l.confirmKeep.Contains(x, y)) return 2;
        if (l.confirmClose.Contains(x, y)) return 3;
        return 0;
    }
    if (show.kind == ShowState::Kind::RewardedVideo) return l.videoClose.Contains(x, y) ? 1 : 0;
    return show.closeAllowed && l.close.Contains(x, y) ? 1 : 0;
}

void Click(int button, const ShowState& show) {
    switch (button) {
        case 1:
            if (show.kind == ShowState::Kind::RewardedVideo && !show.finished)
                S().confirm = true;  // early: ask first, it costs the reward
            else
                AdMediation::Close();
            break;
        case 2: S().confirm = false; break;
        case 3:
            S().confirm = false;
            AdMediation::Close();
            break;
        default: break;
    }
}

std::string SecondsLeft(double remaining) {
    const int s = static_cast<int>(std::ceil(remaining - 1e-6));
    return std::to_string(std::max(s, 0)) + " s left";
}

void CloseButton(sw::DrawList2D& out, const AdOverlay::Box& b, sw::Color fill, sw::Color ink) {
    out.Rect(b.x, b.y, b.w, b.h, fill, b.w / 2);
    out.Text("X", b.x + b.w / 2, b.y + b.h * 0.2f, b.h * 0.6f, ink, sw::DrawCommand2D::Align::Center);
}

}  // namespace

void AdOverlay::Install() {
    sw::Engine& engine = sw::Engine::Current();
    if (S().engineSerial != engine.serial()) {
        S() = OverlayState{};
        S().engineSerial = engine.serial();
        engine.AddFrameHook(sw::FramePhase::Input, [] {
            const int w = S().lastW > 0 ? S().lastW : sw::Screen::width;
            const int h = S().lastH > 0 ? S().lastH : sw::Screen::height;
            HandleInput(w, h);
        });
    }
    sw::Overlay2D::SetSource([](sw::DrawList2D& out, int w, int h) { Draw(out, w, h); });
}

AdOverlay::Layout AdOverlay::LayoutFor(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u = std::min(w / 540.0f, h / 960.0f);  // one unit of a 540 x 960 screen
    Layout l;
    l.card = {w * 0.08f, h * 0.2f, w * 0.84f, h * 0.6f};
    const float b = 56 * u;
    l.close = {l.card.x + l.card.w - b - 14 * u, l.card.y + 14 * u, b, b};
    l.videoClose = {w - b - 20 * u, 20 * u, b, b};
    l.progress = {w * 0.1f, h * 0.78f, w * 0.8f, 14 * u};
    l.confirm = {w * 0.1f, h * 0.36f, w * 0.8f, h * 0.26f};
    const float bw = l.confirm.w * 0.4f, bh = 64 * u, by = l.confirm.y + l.confirm.h - bh - 20 * u;
    l.confirmKeep = {l.confirm.x + l.confirm.w * 0.06f, by, bw, bh};
    l.confirmClose = {l.confirm.x + l.confirm.w * 0.54f, by, bw, bh};
    const float bannerH = std::min(50.0f * w / 320.0f, h * 0.1f);
    l.banner = {0, h - bannerH, w, bannerH};
    return l;
}

float AdOverlay::BannerHeight(int width, int height) {
    return AdMediation::Banner().visible ? LayoutFor(width, height).banner.h : 0.0f;
}

bool AdOverlay::confirming() { return S().confirm; }
bool AdOverlay::covering() { return AdMediation::Showing().kind != ShowState::Kind::None; }

void AdOverlay::HandleInput(int width, int height) {
    const ShowState show = AdMediation::Showing();
    if (show.kind == ShowState::Kind::None) {
        S().confirm = false;
        S().pressed = 0;
        return;
    }
    if (show.kind == ShowState::Kind::RewardedVideo && show.finished) S().confirm = false;
    const Layout l = LayoutFor(width, height);
    // A press and a release on the same button is a click.
    for (const sw::PointerEvent& e : sw::Input::pointerEvents()) {
        const int at = ButtonAt(l, show, e.position.x, e.position.y);
        if (e.kind == sw::PointerEvent::Kind::Down) {
            S().pressed = at;
        } else if (e.kind == sw::PointerEvent::Kind::Up) {
            if (at != 0 && at == S().pressed) Click(at, show);
            S().pressed = 0;
        }
    }
    sw::Input::Capture();
}

void AdOverlay::Draw(sw::DrawList2D& out, int width, int height) {
    S().lastW = width;
    S().lastH = height;
    const Layout l = LayoutFor(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u = std::min(w / 540.0f, h / 960.0f);
    using A = sw::DrawCommand2D::Align;

    if (AdMediation::Banner().visible) {
        const Box& b = l.banner;
        out.Rect(b.x, b.y, b.w, b.h, kCard);
        out.Rect(b.x + 8 * u, b.y + b.h * 0.25f, 34 * u, b.h * 0.5f, kAccent, 4 * u);
        out.Text("AD", b.x + 25 * u, b.y + b.h * 0.34f, b.h * 0.3f, kWhite, A::Center);
        out.Text("Advertisement", b.x + 52 * u, b.y + b.h * 0.3f, b.h * 0.4f, kInk);
    }

    const ShowState show = AdMediation::Showing();
    if (show.kind == ShowState::Kind::None) return;
    out.Rect(0, 0, w, h, kShade);

    if (show.kind == ShowState::Kind::Interstitial) {
        const Box& c = l.card;
        out.Rect(c.x, c.y, c.w, c.h, kCard, 24 * u);
        out.Text("ADVERTISEMENT", c.x + 24 * u, c.y + 30 * u, 22 * u, kMuted);
        out.Rect(c.x + 24 * u, c.y + 90 * u, c.w - 48 * u, c.h * 0.45f, kAccent, 16 * u);
        out.Text("Your ad here", c.x + c.w / 2, c.y + 90 * u + c.h * 0.18f, 40 * u, kWhite, A::Center);
        out.Text("A message from a sponsor", c.x + c.w / 2, c.y + c.h * 0.72f, 26 * u, kInk, A::Center);
        if (show.closeAllowed)
            CloseButton(out, l.close, kButton, kWhite);
        else
            out.Text("Close in " + std::to_string(static_cast<int>(std::ceil(show.closeIn))), l.close.x + l.close.w,
                     l.close.y + l.close.h * 0.3f, 20 * u, kMuted, A::Right);
        return;
    }

    // Rewarded video.
    out.Text("REWARDED VIDEO", w / 2, h * 0.12f, 24 * u, kMuted, A::Center);
    out.Rect(w * 0.08f, h * 0.24f, w * 0.84f, h * 0.4f, kAccent, 20 * u);
    out.Text(show.finished ? "Reward earned!" : "Watch to the end", w / 2, h * 0.4f, 40 * u, kWhite, A::Center);
    const Box& p = l.progress;
    const float done = show.length > 0 ? static_cast<float>(show.elapsed / show.length) : 1.0f;
    out.Rect(p.x, p.y, p.w, p.h, kTrack, p.h / 2);
    out.Rect(p.x, p.y, p.w * std::clamp(done, 0.0f, 1.0f), p.h, kWhite, p.h / 2);
    out.Text(show.finished ? "Done" : SecondsLeft(show.remaining), w / 2, p.y + p.h + 16 * u, 26 * u, kWhite, A::Center);
    CloseButton(out, l.videoClose, kButton, kWhite);

    if (S().confirm) {
        const Box& c = l.confirm;
        out.Rect(c.x, c.y, c.w, c.h, kCard, 20 * u);
        out.Text("Close the video?", c.x + c.w / 2, c.y + 24 * u, 32 * u, kInk, A::Center);
        out.Text("Closing now earns no reward.", c.x + c.w / 2, c.y + 70 * u, 22 * u, kMuted, A::Center);
        const Box& k = l.confirmKeep;
        out.Rect(k.x, k.y, k.w, k.h, kAccent, 14 * u);
        out.Text("Keep watching", k.x + k.w / 2, k.y + k.h * 0.3f, 22 * u, kWhite, A::Center);
        const Box& x = l.confirmClose;
        out.Rect(x.x, x.y, x.w, x.h, kButton, 14 * u);
        out.Text("Close", x.x + x.w / 2, x.y + x.h * 0.3f, 22 * u, kWhite, A::Center);
    }
}
