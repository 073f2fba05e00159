// Web Audio output: one AudioBuffer per clip, synthesised once, and a buffer
// source with its own gain for each sound playing; loops and effects in two contexts.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/render/render.h"

namespace sw {

class WebAudio : public AudioOutput {
public:
    // Makes the page's AudioContext; false with a message when the browser has none.
    bool Open(std::string& error);
    void Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) override;
    void Stop(uint64_t sourceId) override;
    void SetVolume(uint64_t sourceId, float volume) override;
    void SetPaused(bool paused) override;
    // Some sound is playing at a volume above zero (a silent loop is not audible).
    bool Audible() const override;
    // The context's own state: only a context suspended by the page stops the browser's audio thread.
    static void Suspend();
    static void Resume();
    // An input, which may well bring an effect: the effects start on time.
    static void Prime();

private:
    int Buffer(const AudioClip& clip);
    int Source(uint64_t id);
    bool open_ = false;
    std::map<std::string, int> buffers_;  // by clip path; 0 when its description is bad
    std::map<uint64_t, int> sources_;
};

}  // namespace sw
