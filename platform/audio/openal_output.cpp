// OpenAL output.
#include "platform/audio/openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>

#include "engine/core/print_line.h"
#include "platform/audio/synth.h"

namespace sw::audio {

// Plays clips through OpenAL. Play is the only way in for new sound: it gets the clip's buffer
// from Buffer, which synthesises it on first use, and the id's source from Source, then binds the
// two. Both maps keep their handles until this destructor, and Stop, SetVolume, SetPaused and
// Audible work on the sources already made. Teardown order matters: OpenAL will not delete a
// buffer still attached to a source, and the context must go before its device.
OpenAlOutput::~OpenAlOutput() {
    for (auto& [id, s] : sources_) alDeleteSources(1, &s);
    for (auto& [p, b] : buffers_)
        if (b) alDeleteBuffers(1, &b);
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool OpenAlOutput::Open(std::string& error) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        error = "no audio device";
        return false;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        error = "cannot create an audio context";
        alcCloseDevice(dev);
        return false;
    }
    // Set only once both exist, so Play can take a null context_ to mean there is no output.
    device_ = dev;
    context_ = ctx;
    return true;
}

unsigned OpenAlOutput::Buffer(const AudioClip& clip) {
    auto it = buffers_.find(clip.path);
    if (it != buffers_.end()) return it->second;
    Pcm pcm;
    std::string error;
    ALuint b = 0;
    if (Synthesize(clip.json, clip.path.empty() ? "(clip)" : clip.path, pcm, error)) {
        alGenBuffers(1, &b);
        // The size is in bytes: one second is 22050 samples, or 44100 bytes. OpenAL copies them,
        // so pcm may end with this call.
        alBufferData(b, AL_FORMAT_MONO16, pcm.samples.data(),
                     static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
    } else {
        PrintLine(stderr, {"audio: ", error});
    }
    // A failed clip is stored too, as 0, so its message is printed once and later calls do not
    // synthesise it again.
    buffers_[clip.path] = b;
    return b;
}

unsigned OpenAlOutput::Source(uint64_t id) {
    auto it = sources_.find(id);
    if (it != sources_.end()) return it->second;
    ALuint s = 0;
    alGenSources(1, &s);
    sources_[id] = s;
    return s;
}

void OpenAlOutput::Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) {
    if (!context_) return;
    ALuint b = Buffer(clip);
    if (!b) return;
    ALuint s = Source(sourceId);
    // A sound asked for again while it plays starts over.
    alSourceStop(s);
    // OpenAL refuses a new buffer on a source that is playing or paused, so the stop has to come
    // first.
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_GAIN, volume);
    alSourcePlay(s);
}

void OpenAlOutput::Stop(uint64_t sourceId) {
    auto it = sources_.find(sourceId);
    if (it == sources_.end()) return;
    alSourceStop(it->second);
    // A sound stopped while paused stays stopped on the return.
    std::erase(held_, it->second);
}

// An id that has not played yet has no source, and the volume is not remembered for it; Play sets
// its own.
void OpenAlOutput::SetVolume(uint64_t sourceId, float volume) {
    auto it = sources_.find(sourceId);
    if (it != sources_.end()) alSourcef(it->second, AL_GAIN, volume);
}

void OpenAlOutput::SetPaused(bool paused) {
    if (!paused) {
        // Playing a paused source continues from where it stood.
        for (unsigned s : held_) alSourcePlay(s);
        held_.clear();
        return;
    }
    for (const auto& [id, s] : sources_) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        // Skips finished and already paused sources, so a resume does not revive them and a second
        // pause adds nothing to held_.
        if (state != AL_PLAYING) continue;
        alSourcePause(s);
        held_.push_back(s);
    }
}

bool OpenAlOutput::Audible() const {
    for (const auto& [id, s] : sources_) {
        ALint state = 0;
        ALfloat gain = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        alGetSourcef(s, AL_GAIN, &gain);
        if (state == AL_PLAYING && gain > 0) return true;
    }
    return false;
}

}  // namespace sw::audio
