// Scene-side render and audio data: animator parameters, particle timing on
// unscaled time, audio sources forwarding to the installed output, and the
// registration of these types with the loaders.
#include "engine/render/render.h"

#include <algorithm>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/render/camera.h"
#include "engine/render/model_view.h"
#include "engine/ui/ui.h"

namespace sw {
namespace {

// Turns gameplay calls into plain state read later: animators leave a version count and a trigger
// time, particle systems a play count, and Effects compares these with what it last showed. Sound
// calls go straight to the installed output instead, keyed by the source's InstanceId, and one
// signal shared by all sources announces them. The asset loaders return null on bad input and
// leave the reason in a LoadError. RegisterEngineTypes has to run before any of these types is
// loaded by name. Times come from Now, which is 0 while no engine is current.
double Now() {
    return Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0;
}

// Looked up by type in the current Services on each call, so the output and the listeners belong
// to that Services object.
struct Audio {
    std::shared_ptr<AudioOutput> output;
    Signal<const AudioSource&> played;
};
std::shared_ptr<AudioOutput>& Output() {
    return Services::Current().Get<Audio>().output;
}
Signal<const AudioSource&>& Played() {
    return Services::Current().Get<Audio>().played;
}

// A field reader without a template around it: errors land in a LoadError.
class AssetFieldContext : public FieldContext {
public:
    explicit AssetFieldContext(LoadError& e) : error(e) {}
    bool Fail(const std::string& message) override {
        error.field = field;
        error.message = message;
        return false;
    }
    // Drops the callback uncalled, so a reference field cannot be read through this context.
    void DeferReference(const std::string&, Callback<bool(GameObject*)>) override {}
    std::shared_ptr<Asset> LoadAsset(const std::string&, const char*) override { return nullptr; }
    void PushField(const std::string&) override {}
    void PopField() override {}
    LoadError& error;
    std::string field;
};

// Absent keys keep the defaults, so {} gives a white "lit" material, while one unknown key fails
// the whole load.
std::shared_ptr<Asset> LoadMaterial(const Json& j, LoadError& e) {
    if (!j.is_object()) {
        e.message = "a material must be a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    AssetFieldContext ctx(e);
    for (auto& [key, value] : j.items()) {
        // Set before the value is read, so that an error raised inside ReadColor names this key.
        ctx.field = key;
        if (key == "color") {
            if (!ReadColor(value, m->color, ctx)) return nullptr;
        } else if (key == "shader") {
            if (!value.is_string() ||
                (value != "lit" && value != "unlit" && value != "glow" && value != "rim")) {
                ctx.Fail("expected \"lit\", \"unlit\", \"glow\" or \"rim\"");
                return nullptr;
            }
            m->shader = value.get<std::string>();
        } else {
            ctx.Fail("unknown field of a material");
            return nullptr;
        }
    }
    return m;
}

std::shared_ptr<Asset> LoadAudioClip(const Json& j, LoadError& e) {
    if (!j.is_object()) {
        e.message = "a clip description must be a JSON object";
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->json = j;
    return c;
}

}  // namespace

std::shared_ptr<Material> Material::Create(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

// try_emplace leaves a bool that was set before Awake as it is. The version stays put, since a
// missing bool already reads as false.
void Animator::Awake() {
    if (!controller) return;
    for (const auto& state : controller->states)
        if (!state.trigger) bools.try_emplace(state.parameter, false);
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools.find(name);
    return it != bools.end() && it->second;
}

void Animator::SetBool(const std::string& name, bool v) {
    auto it = bools.find(name);
    if (it == bools.end()) {
        bools.emplace(name, v);
    } else if (it->second != v) {
        it->second = v;
    } else {
        // An unchanged value must not raise the version: Effects restarts the state's clock at
        // each new version, so a bool set to true every frame would hold its motion at the start.
        return;
    }
    ++boolsVersion_;
}

// A name already pending gets no second entry, but its time is renewed, and a later time is what
// makes Effects start the motion again.
void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers.begin(), triggers.end(), name) == triggers.end()) triggers.push_back(name);
    lastTrigger = name;
    lastTriggerTime = Now();
}

void Animator::Rebind() {
    // Kept and lowered rather than erased: the next pose sets them again without allocating.
    for (auto& [name, on] : bools) on = false;
    if (!bools.empty()) ++boolsVersion_;
    triggers.clear();
    lastTrigger.clear();
    lastTriggerTime = -1;
}

// Effects throws one burst when the count has grown, however far: two Plays between drawn frames
// give one burst. Under reduced motion nothing is recorded, so isPlaying does not change either.
void ParticleSystem::Play() {
    if (Application::reduceMotion()) return;
    playStartTime = Now();
    ++playCount;
}

// Ends isPlaying only; confetti in flight lives on by its own age.
void ParticleSystem::Stop() {
    playStartTime = -1;
}

// Played at 10.0 with a duration of 1.5, it is true up to but not including 11.5. A start of -1
// means never played or stopped.
bool ParticleSystem::isPlaying() const {
    return playStartTime >= 0 && Now() - playStartTime < duration;
}

void AudioOutput::Install(std::shared_ptr<AudioOutput> out) {
    Output() = std::move(out);
}
// Borrowed: the pointer may dangle after the next Install, so fetch it for each use.
AudioOutput* AudioOutput::Current() {
    return Output().get();
}

// The flag and the signal do not depend on a clip or an output, so listeners hear of silent plays
// too. The flag stays up until Stop, even after a clip has run out.
void AudioSource::Play() {
    playing_ = true;
    if (clip)
        if (AudioOutput* out = AudioOutput::Current()) out->Play(*clip, volume, loop, InstanceId());
    Played().Emit(*this);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    if (AudioOutput* out = AudioOutput::Current()) out->Stop(InstanceId());
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (playing_)
        if (AudioOutput* out = AudioOutput::Current()) out->SetVolume(InstanceId(), v);
}

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

// Otherwise a looping sound could outlast its source, with nobody left to stop it by id.
void AudioSource::OnDestroy() {
    Stop();
}

Signal<const AudioSource&>& AudioSource::onPlay() {
    return Played();
}

void RegisterEngineTypes() {
    Resources::RegisterAssetType<Material>(LoadMaterial);
    Resources::RegisterAssetType<AudioClip>(LoadAudioClip);
    RegisterAnimation();
    static constexpr FieldDecl kMeshRenderer[] = {
        SW_FIELD(MeshRenderer, mesh), SW_FIELD(MeshRenderer, material), SW_FIELD(MeshRenderer, castShadows)};
    // Only the controller is registered, so a copied Animator does not take over the original's
    // bools or triggers.
    static constexpr FieldDecl kAnimator[] = {SW_FIELD(Animator, controller)};
    static constexpr FieldDecl kMinScreenSize[] = {
        SW_FIELD(MinScreenSize, height), SW_FIELD(MinScreenSize, screenShare),
        SW_FIELD(MinScreenSize, maxScale), SW_FIELD(MinScreenSize, maxWiden)};
    static constexpr FieldDecl kParticleSystem[] = {
        SW_FIELD(ParticleSystem, duration), SW_FIELD(ParticleSystem, count), SW_FIELD(ParticleSystem, color),
        SW_FIELD(ParticleSystem, style)};
    static constexpr FieldDecl kTrailRenderer[] = {
        SW_FIELD(TrailRenderer, color), SW_FIELD(TrailRenderer, width), SW_FIELD(TrailRenderer, time),
        SW_FIELD(TrailRenderer, style)};
    static constexpr FieldDecl kAudioSource[] = {SW_FIELD(AudioSource, clip), SW_FIELD(AudioSource, volume),
                                                 SW_FIELD(AudioSource, loop),
                                                 SW_FIELD(AudioSource, playOnAwake)};
    static constexpr FieldDecl kTextMesh[] = {SW_FIELD(TextMesh, text), SW_FIELD(TextMesh, color),
                                              SW_FIELD(TextMesh, size), SW_FIELD(TextMesh, billboard)};
    // The records hold spans into the field tables above, which therefore must be static.
    // ViewInset has no authored fields and passes none.
    static constexpr ComponentDecl kTypes[] = {ComponentOf<MeshRenderer>(kMeshRenderer),
                                               ComponentOf<Animator>(kAnimator),
                                               ComponentOf<ViewInset>(),
                                               ComponentOf<MinScreenSize>(kMinScreenSize),
                                               ComponentOf<ParticleSystem>(kParticleSystem),
                                               ComponentOf<TrailRenderer>(kTrailRenderer),
                                               ComponentOf<AudioSource>(kAudioSource),
                                               ComponentOf<TextMesh>(kTextMesh)};
    ComponentRegistry::Register(kTypes);
    RegisterModelView();
    RegisterUITypes();
}

}  // namespace sw
