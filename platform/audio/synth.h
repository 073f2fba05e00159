// Sound clips synthesised from their JSON description, the same on every
// front end. A clip is one or more voices of notes:
//   {"wave": "sine|square|triangle|saw|noise", "volume": 0.6,
//    "attack": 0.005, "release": 0.05,             // seconds, per note
//    "notes": [{"f": 660, "t": 0, "d": 0.08, "to": 880, "v": 1}],  // Hz (or "n": "A4"), start, length,
//                                                   // optional glide target, note volume
//    "voices": [ {...same members, notes...} ],      // instead of one top-level voice
//    "length": 8.0}                                  // optional: total seconds (a loop's exact length)
// Members of a voice default to the clip's top-level ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace sw::audio {

constexpr int kSampleRate = 22050;
// No clip, nor any of its notes, lasts longer; nor do all its notes together
// last over kMaxNoteSeconds, so no description stalls the thread that loads it.
constexpr float kMaxSeconds = 120;
constexpr float kMaxNoteSeconds = 600;

struct Pcm {
    std::vector<int16_t> samples;  // mono
    int sampleRate = kSampleRate;
    float Seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(sampleRate); }
};

// False with `error` naming the clip and the member ("Sounds/Place: notes[1].f: ...").
bool Synthesize(const sw::Json& description, const std::string& name, Pcm& out, std::string& error);
// For an output: a bad description is said on stderr ("audio: ...") and plays as nothing.
bool SynthesizeClip(const sw::Json& description, const std::string& path, Pcm& out);

// "A4" = 440 Hz, "C#5", "Bb3"; false when it is not a note name.
bool NoteFrequency(const std::string& note, float& hz);

}  // namespace sw::audio
