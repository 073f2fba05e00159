// Scene-side render and audio data. Components here only describe what to
// draw or play; platform/gl turns them into pixels and platform/audio into sound.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/render/animation.h"
#include "engine/render/render_component.h"
#include "engine/resources/resources.h"

namespace sw {

// A material asset ("Materials/Fill"): shared by every renderer that uses it,
// so changing its colour changes all of them.
class Material : public Asset {
public:
    Color color{1, 1, 1, 1};
    std::string shader = "lit";  // "lit", "unlit", "glow", "rim" (lit with a light edge, for dark materials)
    static std::shared_ptr<Material> Create(Color c);
};

// Built-in meshes: "cube", "tile", "sphere", "quad", "capsule", "cylinder", "cone", "star".
class MeshRenderer : public RenderComponent {
    SW_COMPONENT(MeshRenderer)
public:
    MeshRenderer() : RenderComponent(RenderRole::Mesh) {}
    std::string mesh = "cube";
    std::shared_ptr<Material> material;  // sharedMaterial
    bool castShadows = true;
};

// Keeps an object and everything under it readable however large the board: the
// renderer draws it taller (up to `maxScale`) and a little wider (up to
// `maxWiden`), about its origin, while it would be shorter on screen than
// `screenShare` of the view's height. Only the picture grows, never a transform.
// One placed inside another such object keeps its own proportions instead: it
// stands where the outer one's growth puts it and grows alike on every axis, by
// what its own fields ask (a body standing on a column that is drawn taller).
class MinScreenSize : public RenderComponent {
    SW_COMPONENT(MinScreenSize)
public:
    MinScreenSize() : RenderComponent(RenderRole::MinSize) {}
    float height = 1;           // world height of what must stay readable, at scale 1
    float screenShare = 0.05f;  // the least share of the view's height it is drawn at
    float maxScale = 2.5f;      // never drawn taller than this
    float maxWiden = 1.6f;      // nor wider: the neighbouring tiles stay in sight
};

// An animation controller: boolean and trigger parameters that its authored
// controller turns into poses (engine/render/animation.h). Deactivating it drops
// its state, so a controller shown again starts from its default state.
class Animator : public RenderComponent {
    SW_COMPONENT(Animator)
public:
    Animator() : RenderComponent(RenderRole::Pose) { triggers.reserve(2); }
    std::shared_ptr<AnimatorController> controller;  // "Animators/Avatar"; none: always at rest
    // Every bool the controller reads is there, lowered, from the start: the first move sets them without
    // allocating.
    void Awake() override;
    void SetBool(const std::string& name, bool v);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name) { std::erase(triggers, name); }
    // Back to the default state: every bool false, no trigger pending or remembered.
    void Rebind();
    void OnDisable() override { Rebind(); }
    // The last trigger fired and when (unscaled time) stay readable.
    std::map<std::string, bool> bools;
    std::vector<std::string> triggers;  // pending, each once; a handful at most
    std::string lastTrigger;
    double lastTriggerTime = -1;

    // The pose drawn this frame, eased toward the current state's motion; Effects steps it.
    const Pose& pose() const { return shown_.current; }

private:
    friend class Effects;
    // What the drawn pose has followed: the parameters as last seen and the state they chose.
    struct Shown {
        uint64_t boolsSeen = 0;  // the Animator's boolsVersion_ last followed; 0 for none
        double triggerTime = -1;
        int state = -1;  // index into the controller's states, -1 for rest
        double stateStart = 0;
        Pose current;
    };
    Shown shown_;
    uint64_t steppedFrame_ = 0;
    uint64_t boolsVersion_ = 0;  // counts changes of `bools`, so a drawn frame compares a number, not a copy
};

// A burst of confetti at every Play, simulated by Effects on real time.
class ParticleSystem : public RenderComponent {
    SW_COMPONENT(ParticleSystem)
public:
    ParticleSystem() : RenderComponent(RenderRole::Particles) {}
    void Play();
    void Stop();
    bool isPlaying() const;
    float duration = 1.5f;
    int count = 60;
    Color color{1, 0.8f, 0.2f, 1};
    std::string style = "confetti";
    double playStartTime = -1;  // unscaled time of the last Play
    int playCount = 0;

    struct Particle {
        Vec3 position, velocity, axis;
        float angle = 0, spin = 0, size = 0.1f, life = 1, age = 0;
        Color color;
        // Fading over its last 0.3 seconds.
        float Alpha() const;
    };
    // In flight, in world space.
    const std::vector<Particle>& particles() const { return particles_; }

private:
    friend class Effects;
    std::vector<Particle> particles_;
    int shownPlays_ = 0;  // plays already burst
    uint64_t steppedFrame_ = 0;
};

// A trail behind a moving object: the points it passed, each fading over `time`.
class TrailRenderer : public RenderComponent {
    SW_COMPONENT(TrailRenderer)
public:
    TrailRenderer() : RenderComponent(RenderRole::Trail) {}
    Color color{1, 1, 1, 0.8f};
    float width = 0.3f;
    float time = 0.35f;  // seconds a point lives
    std::string style = "ribbon";

    // World points, oldest first, and their life: 1 new, 0 about to vanish. Effects steps them.
    const std::vector<Vec3>& points() const { return points_; }
    const std::vector<float>& life() const { return life_; }

private:
    friend class Effects;
    std::vector<Vec3> points_;
    std::vector<double> times_;
    std::vector<float> life_;
    uint64_t steppedFrame_ = 0;
};

// A clip description ("Sounds/Place"): synthesised by the audio backend.
class AudioClip : public JsonAsset {};

// Where played sounds go; the platform installs one. Null output is silent.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) = 0;
    virtual void Stop(uint64_t sourceId) = 0;
    virtual void SetVolume(uint64_t sourceId, float volume) = 0;
    // Holds every playing sound where it is (the player is away), or lets them go on.
    virtual void SetPaused(bool) {}
    // Some sound can be heard now.
    virtual bool Audible() const { return false; }
    static void Install(std::shared_ptr<AudioOutput> out);
    static AudioOutput* Current();
};

class AudioSource : public Behaviour {
    SW_COMPONENT(AudioSource)
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    void Play();
    void Stop();
    void SetVolume(float v);
    bool isPlaying() const { return playing_; }
    void Awake() override;
    void OnDestroy() override;
    // Emitted at every Play (the trace records "sound asked for").
    static Signal<const AudioSource&>& onPlay();

private:
    bool playing_ = false;
};

// Text in the 3D world (the number on a pick-up, the move counter).
class TextMesh : public RenderComponent {
    SW_COMPONENT(TextMesh)
public:
    TextMesh() : RenderComponent(RenderRole::Text) {}
    std::string text;
    Color color{1, 1, 1, 1};
    float size = 0.5f;
    bool billboard = true;
};

// Registers the components of this header (with their authored fields) and the
// Material, AudioClip and AnimatorController asset types. Called once at start-up, before any scene
// or template loads. A material file: {"color": [r, g, b, a] or "#rrggbb[aa]",
// "shader": "lit" | "unlit" | "glow" | "rim"}; a clip file is any JSON object.
void RegisterEngineTypes();

}  // namespace sw
