// Minimal stand-ins for the scene-side render components, linked into the demo
// only while the engine's render module has no implementation of its own.
#include "engine/render/render.h"

#include "engine/core/engine.h"

namespace sw {

std::shared_ptr<Material> Material::Create(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}
bool Animator::GetBool(const std::string& name) const {
    auto it = bools.find(name);
    return it != bools.end() && it->second;
}
void Animator::SetTrigger(const std::string& name) {
    triggers.insert(name);
    lastTrigger = name;
    lastTriggerTime = Engine::Current().time().unscaledTime;
}
void ParticleSystem::Play() {
    playStartTime = Engine::Current().time().unscaledTime;
    ++playCount;
}
void ParticleSystem::Stop() { playStartTime = -1; }
bool ParticleSystem::isPlaying() const {
    return playStartTime >= 0 && Engine::Current().time().unscaledTime - playStartTime < duration;
}
namespace {
std::shared_ptr<AudioOutput>& Output() {
    static std::shared_ptr<AudioOutput> o;
    return o;
}
}  // namespace
void AudioOutput::Install(std::shared_ptr<AudioOutput> out) { Output() = std::move(out); }
AudioOutput* AudioOutput::Current() { return Output().get(); }

}  // namespace sw
