// 2D draw data for the HUD overlay: what the UI produces each frame and the
// platform renderer draws over the 3D scene. Pixels, origin top-left, y down.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace sw {

struct DrawCommand2D {
    enum class Kind { Rect, Sprite, Text };
    enum class Align { Left, Center, Right };
    Kind kind = Kind::Rect;
    float x = 0, y = 0, w = 0, h = 0;  // Rect/Sprite: the box; Text: the anchor point (x) and top (y), h = font size
    float radius = 0;                  // Rect: rounded corners, in pixels
    Color color{1, 1, 1, 1};           // fill, sprite tint, text colour
    std::string sprite;                // Sprite: an image asset path ("Sprites/Coin", a PNG under the asset root)
    std::string text;                  // Text: UTF-8 (ASCII drawn, others as '?')
    Align align = Align::Left;
    Color outline{0, 0, 0, 0};         // Text: outline colour; alpha 0 for none
};

struct DrawList2D {
    std::vector<DrawCommand2D> commands;  // in draw order
    void Rect(float x, float y, float w, float h, Color c, float radius = 0) {
        DrawCommand2D d;
        d.kind = DrawCommand2D::Kind::Rect;
        d.x = x; d.y = y; d.w = w; d.h = h; d.color = c; d.radius = radius;
        commands.push_back(d);
    }
    void Sprite(const std::string& path, float x, float y, float w, float h, Color tint = {1, 1, 1, 1}) {
        DrawCommand2D d;
        d.kind = DrawCommand2D::Kind::Sprite;
        d.x = x; d.y = y; d.w = w; d.h = h; d.color = tint; d.sprite = path;
        commands.push_back(d);
    }
    void Text(const std::string& s, float x, float y, float size, Color c,
              DrawCommand2D::Align a = DrawCommand2D::Align::Left, Color outline = {0, 0, 0, 0}) {
        DrawCommand2D d;
        d.kind = DrawCommand2D::Kind::Text;
        d.x = x; d.y = y; d.h = size; d.color = c; d.text = s; d.align = a; d.outline = outline;
        commands.push_back(d);
    }
};

// Who fills the overlay: the UI installs a source; front ends call it once per drawn frame
// with the framebuffer size in pixels. No source means no overlay.
class Overlay2D {
public:
    using Source = std::function<void(DrawList2D& out, int width, int height)>;
    static void SetSource(Source s) { source() = std::move(s); }
    static void Fill(DrawList2D& out, int width, int height) {
        if (source()) source()(out, width, height);
    }

private:
    static Source& source() {
        static Source s;
        return s;
    }
};

}  // namespace sw
