// What one frame draws, read from the scenes by SceneReader and drawn by
// Renderer: plain values only, so the renderer can be driven without an engine.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_system.h"
#include "platform/gl/gl_math.h"

namespace sw::gl {

struct MeshDraw {
    std::string mesh;  // a built-in mesh name
    M4 model;
    Color color;
    std::string shader;  // "lit", "unlit", "glow", "rim"
    bool castShadows = true;
    int minSize = -1;  // index into FrameData::minSizes of the group it grows with, or -1
};

// A group of meshes kept readable on screen (MinScreenSize): grown about `origin`,
// or, inside another group (`outer`), keeping its proportions about `origin`.
struct MinSizeDraw {
    Vec3 origin;
    float height = 1, screenShare = 0.05f, maxScale = 2.5f, maxWiden = 1.6f;
    int outer = -1;
};

struct TextDraw {
    std::string text;
    M4 model;  // position, and orientation unless billboarded
    Color color;
    float size = 0.5f;  // world height of a capital letter
    bool billboard = true;
};

struct TrailDraw {
    std::vector<Vec3> points;  // oldest first
    std::vector<float> life;   // 1 = new, 0 = about to vanish
    Color color;
    float width = 0.3f;
    std::string style =
        "ribbon";  // ribbon, flame, rainbow; puffs, sparkle, bubbles, snow are drawn as specks
};

// A trail's style as the renderer tells them apart; an unknown one is a ribbon.
enum class TrailStyle { Ribbon, Flame, Rainbow, Puffs, Sparkle, Bubbles, Snow };
TrailStyle TrailStyleOf(const std::string& style);
inline bool DrawnAsSpecks(TrailStyle s) {
    return s >= TrailStyle::Puffs;
}

struct ParticleDraw {
    Vec3 position;
    Vec3 axis;        // spin axis
    float angle = 0;  // degrees around axis
    float size = 0.1f;
    Color color;
};

struct CameraDraw {
    bool present = false;  // a Camera component was found
    bool frameScene = true;
    M4 world;  // its transform, when not framing
    float fieldOfView = 40;
    float pitch = 57;
    float margin = 0.05f;
    Color backgroundTop{0.62f, 0.80f, 0.96f, 1};
    Color backgroundBottom{0.98f, 0.86f, 0.90f, 1};
};

// A 3D view inside the UI (ModelView): its models in their own space, drawn
// into `rect` from a camera in front of them. A still view (no spin) shows the
// same picture frame after frame, so the renderer draws it once and keeps it.
struct ViewDraw {
    const GameObject* object = nullptr;  // the view's UI object, valid during the frame
    Rect rect;                           // screen pixels
    Rect clip;                           // its visible part (scroll views, the screen)
    std::vector<MeshDraw> meshes;
    std::vector<TrailDraw> trails;  // laid along a fixed sweep, as the avatar leaves them
    bool still = false;
    float distance = 2, focusHeight = 0.4f, pitch = 12, fieldOfView = 30;
    bool covered = false;  // nothing of it shows: not drawn
    uint32_t uiIndex = 0;  // drawn after the UI's indices up to here, under what follows
};

struct FrameData {
    std::vector<MeshDraw> meshes;
    std::vector<ViewDraw> views;
    std::vector<TextDraw> texts;
    std::vector<TrailDraw> trails;
    std::vector<ParticleDraw> particles;
    std::vector<MinSizeDraw> minSizes;
    CameraDraw camera;
    UIFrame ui;  // the canvas UI, laid out for this frame's screen
    // Shares of the height the board is framed clear of, from the shown ViewInset widgets.
    float clearTop = 0, clearBottom = 0;

    // Empties the frame for the next read, keeping every buffer's capacity: a steady frame allocates nothing.
    void Clear() {
        meshes.clear();
        views.clear();
        texts.clear();
        trails.clear();
        particles.clear();
        minSizes.clear();
        camera = {};
        ui.elements.clear();
        ui.draw.Clear();
        clearTop = clearBottom = 0;
    }
};

}  // namespace sw::gl
