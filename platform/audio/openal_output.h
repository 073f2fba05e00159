// The desktop's audio output (libopenal):
// one AL source per engine AudioSource, one buffer per clip, synthesised once.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render.h"

namespace sw::audio {

class OpenAlOutput : public AudioOutput {
public:
    ~OpenAlOutput() override;
    // Opens the default device; false with a message when there is none.
    bool Open(std::string& error);
    void Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) override;
    void Stop(uint64_t sourceId) override;
    void SetVolume(uint64_t sourceId, float volume) override;
    void SetPaused(bool paused) override;
    // Some source is playing at a volume above zero (a silent loop is not audible).
    bool Audible() const override;

private:
    unsigned Buffer(const AudioClip& clip);
    unsigned Source(uint64_t id);
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::map<std::string, unsigned> buffers_;  // by clip path; 0 when its description is bad
    std::map<uint64_t, unsigned> sources_;
    std::vector<unsigned> held_;  // the sources SetPaused(true) paused, to play on
};

}  // namespace sw::audio
