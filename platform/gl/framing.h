// Where the board sits on screen from frame to frame: the bands kept free for the
// screen labels (the counter above, the hint below), the camera that fits the
// board into the space between them, and when that camera eases or jumps.
//
// A new board (its footprint on the floor changed) is framed at once, so its
// first frame never shows the previous board's camera. Within one board the
// camera eases (the column grows, the window is resized) and the bands only
// grow: a label that hides (the hint at the first swipe, the counter at the
// result) keeps its room until the next board, so the board never jumps.
#pragma once
#include <vector>

#include "platform/gl/frame_data.h"
#include "platform/gl/gl_math.h"

namespace sw::gl {

// The eight corners of the box lo..hi.
void Corners(Vec3 lo, Vec3 hi, Vec3 out[8]);

// Where the camera stands so that bounds fill a portrait (or any) view: looking
// down at `pitchDeg` towards +z (the board's far side), every corner of the box
// inside the view less `margin` on each side.
struct CameraFit {
    Vec3 eye, target;
    float nearZ = 0.1f, farZ = 100;
};
CameraFit FitCamera(Vec3 boundsMin, Vec3 boundsMax, float aspect, float fovYDeg, float pitchDeg,
                    float margin);

struct FramingInput {
    Vec3 lo, hi;                        // bounds of the board's meshes
    float aspect = 9.0f / 16;           // width / height of the whole view
    float wantTop = 0, wantBottom = 0;  // shares of the height the labels shown now need
    float fieldOfView = 40, pitch = 57, margin = 0.03f;
    float dt = 0;  // real seconds since the last frame
};

struct Framing {
    Vec3 eye, target;
    float nearZ = 0.1f, farZ = 100;
    float bandTop = 0, bandBottom = 0;  // shares of the height kept for the labels
    bool snapped = false;               // framed at once, without easing
    // The projection that squeezes the picture into the band between the labels.
    M4 Projection(float fieldOfView, float aspect) const;
};

class BoardFraming {
public:
    Framing Update(const FramingInput& in);
    // Frame the next board at once, whatever its footprint.
    void Snap() { valid_ = false; }

    // A footprint that moved by more than this on any side is another board.
    static constexpr float kNewBoardShift = 0.5f;
    static constexpr float kEaseRate = 5.0f;  // per second

private:
    bool valid_ = false;
    Vec3 eye_, target_, lo_, hi_;
    float bandTop_ = 0, bandBottom_ = 0;
};

// What the meshes of MinScreenSize groups are multiplied by in this view, one
// matrix per group. A group grows about its origin while it is shorter than
// `screenShare` of the view's height: taller by up to maxScale, wider by up to
// maxWiden. A group inside another stands where the outer growth puts it and
// keeps its proportions: it grows alike on every axis about its own origin, by
// what its own share asks (within its maxScale) and never less than the outer
// group is wider. An inner group listed before its outer one is left as is.
std::vector<M4> MinSizeGrowth(const std::vector<MinSizeDraw>& groups, const M4& viewProjection);

}  // namespace sw::gl
