// The ad on screen: a full-screen layer above every panel while the SDK shows an
// ad, and the banner strip at the bottom. An interstitial is a card that says it
// is an advertisement, with a close button once the SDK offers one; a rewarded
// video shows its progress and the seconds left, and closing it early asks to
// confirm (and earns nothing). While the layer is up it owns the input: no tap,
// swipe or key reaches the game.
//
// It runs in the engine's input phase (first hook of the frame) and draws into
// the 2D overlay. Main thread only.
#pragma once
#include <string>

#include "engine/render/draw2d.h"

class AdOverlay {
public:
    // Hooks the overlay into the current engine (once per engine) and the 2D draw list.
    static void Install();

    struct Box {
        float x = 0, y = 0, w = 0, h = 0;
        bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
    };
    // Where things are on a screen of width x height pixels.
    struct Layout {
        Box card;         // the interstitial's card
        Box close;        // the interstitial's close button, in the card's corner
        Box videoClose;   // the video's close button, in the screen's corner
        Box progress;     // the video's progress bar
        Box confirm;      // the "close early?" box
        Box confirmKeep;  // ... its "keep watching" button
        Box confirmClose; // ... its "close" button
        Box banner;       // the banner strip
    };
    static Layout LayoutFor(int width, int height);
    // Height of the banner strip in pixels on that screen, 0 while no banner shows.
    static float BannerHeight(int width, int height);

    // The "close early?" question of a rewarded video is open.
    static bool confirming();
    // True while an ad covers the screen.
    static bool covering();

    // One frame of input, then the draw data; Install wires both.
    static void HandleInput(int width, int height);
    static void Draw(sw::DrawList2D& out, int width, int height);
};
