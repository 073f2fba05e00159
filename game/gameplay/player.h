// The avatar: the cube column under its body, its facing and poses (through the
// active skin's animation controller), the equipped skin and trail, the win
// effect, and the place, lose and win sounds.
//
// Heights outside the column (0, or more than there are cubes) and skin or trail
// ids outside the model lists never index out of range: the column shows the
// cubes there are (none for 0), and an unknown id shows entry 0, the default.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render.h"

class Player : public sw::Behaviour {
    SW_COMPONENT(Player)
public:
    static constexpr float kCubeSpacing = 0.1f;

    // Authored.
    std::vector<sw::Handle<sw::GameObject>> cubes;      // bottom first
    sw::Handle<sw::GameObject> playerObj;               // the body, standing on the column
    sw::Handle<sw::ParticleSystem> particle;            // the win effect
    std::vector<sw::Handle<sw::GameObject>> charSkins;  // one model per skin id
    std::vector<sw::Handle<sw::GameObject>> trails;     // one effect per trail id

    // Run time.
    sw::Handle<sw::Animator> animator;  // the active skin's controller
    int currentStack = 0;               // the height the column stands for (may exceed the cubes)
    int id = 0;                         // the active skin's entry in charSkins
    sw::Vec3 curDir;                    // facing of the last move, Euler degrees

    void Start() override;
    void OnDestroy() override;

    // Shows a column of n cubes (SetStart at a spawn, AddStack after a pick-up):
    // cubes below n shown, the rest hidden, the body on the top shown cube (at 0 for none).
    void SetStart(int currentStack_);
    void AddStack(int stack);
    // Takes the top cube off; with an empty column only the sound plays.
    void PlaceStack();
    void OnAnimMove(sw::Vec3 direction);
    void OnAnimIdle();
    void OnAnimLose();
    void SetWin();
    void OnAnimWin();

private:
    void ShowColumn(int n);
    void SetBodyHeight(float y);
    void FaceCurrentDirection();
    void ActiveSkin();
    void ActiveTrail();
    void SetPose(bool dash, bool idle1, bool idle2);
    sw::GameObject* ActiveSkinModel() const;
    // The hidden listeners are identified by these member functions.
    void OnChangeSkin() { ActiveSkin(); }
    void OnChangeTrail() { ActiveTrail(); }
};
