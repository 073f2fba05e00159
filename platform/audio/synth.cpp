// Additive little synth: band-limited enough for short game sounds, with a
// soft-knee limiter so stacked voices never clip.
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace sw::audio {
namespace {

// Turns a clip's JSON description into 16-bit mono samples, and note names into frequencies.
// Synthesize reads and checks the whole description first, through ReadVoice and ReadNumber, then
// adds the notes into one float mix with Oscillator, and last limits that mix to the sample range.
// The readers leave a value alone when its key is absent, which is how defaults pass from the clip
// to its voices. Nothing is kept between calls.
constexpr float kPi = 3.14159265f;

// By kind, not by name: the oscillator picks one per sample.
enum class Wave { Sine, Square, Triangle, Saw, Noise };

// These values hold where neither the clip nor the voice gives its own. Attack and release are in
// seconds.
struct Voice {
    Wave wave = Wave::Sine;
    float volume = 0.6f, attack = 0.005f, release = 0.05f;
};

// An absent key succeeds and leaves `out` as it was, so callers store the default there first.
// `positive` also admits 0. A failure leaves `out` unchanged and names the member, as in
// "clip.voices[1].attack: expected a number of at least 0".
bool ReadNumber(const sw::Json& j, const char* key, float& out, bool positive, const std::string& where,
                std::string& error) {
    if (!j.contains(key)) return true;
    const auto& v = j[key];
    // Beyond a float's range the value would not convert at all.
    if (!v.is_number() || (positive && v.get<double>() < 0) ||
        std::fabs(v.get<double>()) > std::numeric_limits<float>::max()) {
        error = where + "." + key + ": expected " + (positive ? "a number of at least 0" : "a number");
        return false;
    }
    out = v.get<float>();
    return true;
}

// Overwrites only the members present in `j`, so what `v` holds on entry serves as the defaults.
bool ReadVoice(const sw::Json& j, Voice& v, const std::string& where, std::string& error) {
    if (j.contains("wave")) {
        if (!j["wave"].is_string()) {
            error = where + ".wave: expected a string";
            return false;
        }
        const std::string& name = j["wave"].get_ref<const std::string&>();
        // The order must match Wave's, because the index found is cast to it: "saw" at index 3
        // becomes Wave::Saw.
        static const char* const waves[] = {"sine", "square", "triangle", "saw", "noise"};
        const auto it = std::find(std::begin(waves), std::end(waves), name);
        if (it == std::end(waves)) {
            error = where + ".wave: unknown wave \"" + name + "\" (sine, square, triangle, saw, noise)";
            return false;
        }
        v.wave = static_cast<Wave>(it - std::begin(waves));
    }
    return ReadNumber(j, "volume", v.volume, true, where, error) &&
           ReadNumber(j, "attack", v.attack, true, where, error) &&
           ReadNumber(j, "release", v.release, true, where, error);
}

// The phase counts cycles, not radians, and only its fraction matters: 2.25 is a quarter of the
// way through a cycle. Noise ignores it and advances the caller's state instead.
float Oscillator(Wave wave, float phase, uint32_t& noise) {
    float p = phase - std::floor(phase);
    if (wave == Wave::Sine) return std::sin(2 * kPi * p);
    if (wave == Wave::Square) return p < 0.5f ? 0.7f : -0.7f;
    // Falls from 1 at p = 0 to -1 at p = 0.5, then climbs back.
    if (wave == Wave::Triangle) return 4 * std::fabs(p - 0.5f) - 1;
    if (wave == Wave::Saw) return (2 * p - 1) * 0.7f;
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly; divided by 2^23 they span 0 to just under 2, which the
    // subtraction centres on zero.
    return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

}  // namespace

// Takes a capital letter, an optional # or b, and a single octave digit from 0 to 8. For "C#5", s
// is 1 and midi is 12 * 6 + 1 = 73, four semitones above A4, so about 554.4 Hz. `hz` is untouched
// on failure.
bool NoteFrequency(const std::string& n, float& hz) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (n.size() < 2 || n[0] < 'A' || n[0] > 'G') return false;
    int s = semis[n[0] - 'A'];
    size_t i = 1;
    if (n[i] == '#') {
        ++s;
        ++i;
    } else if (n[i] == 'b') {
        --s;
        ++i;
    }
    // The length test comes first so that "A#", which has no digit, is refused before n[2] is read
    // as one.
    if (i + 1 != n.size() || n[i] < '0' || n[i] > '8') return false;
    int octave = n[i] - '0';
    int midi = 12 * (octave + 1) + s;
    hz = 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
    return true;
}

// Checks everything before any mixing starts. `out` is cleared on entry, so a failure leaves it
// without samples.
bool Synthesize(const sw::Json& d, const std::string& name, Pcm& out, std::string& error) {
    out = Pcm{};
    if (!d.is_object()) {
        error = name + ": expected a JSON object";
        return false;
    }
    Voice top;
    if (!ReadVoice(d, top, name, error)) return false;
    // The pointers reach into `d`, and wheres runs parallel to this list to name each voice in
    // errors.
    std::vector<std::pair<Voice, const sw::Json*>> voices;
    std::vector<std::string> wheres;
    if (d.contains("voices")) {
        if (!d["voices"].is_array()) {
            error = name + ".voices: expected an array";
            return false;
        }
        for (size_t i = 0; i < d["voices"].size(); ++i) {
            std::string where = name + ".voices[" + std::to_string(i) + "]";
            // Starts from the clip's own settings, so the voice needs to state only what differs.
            Voice v = top;
            if (!d["voices"][i].is_object()) {
                error = where + ": expected an object";
                return false;
            }
            if (!ReadVoice(d["voices"][i], v, where, error)) return false;
            voices.push_back({v, &d["voices"][i]});
            wheres.push_back(where);
        }
    } else {
        voices.push_back({top, &d});
        wheres.push_back(name);
    }
    struct Note {
        float f, to, t, d, v;
    };
    std::vector<std::vector<Note>> notes(voices.size());
    float length = 0;
    float noteSeconds = 0;
    for (size_t vi = 0; vi < voices.size(); ++vi) {
        const auto& j = *voices[vi].second;
        if (!j.contains("notes") || !j["notes"].is_array() || j["notes"].empty()) {
            error = wheres[vi] + ".notes: expected a non-empty array of notes";
            return false;
        }
        for (size_t i = 0; i < j["notes"].size(); ++i) {
            const auto& nj = j["notes"][i];
            std::string where = wheres[vi] + ".notes[" + std::to_string(i) + "]";
            if (!nj.is_object()) {
                error = where + ": expected an object";
                return false;
            }
            Note n{0, 0, 0, 0.1f, 1};
            if (nj.contains("n")) {
                if (!nj["n"].is_string() || !NoteFrequency(nj["n"].get<std::string>(), n.f)) {
                    error = where + ".n: expected a note name such as \"A4\" or \"C#5\"";
                    return false;
                }
            } else if (!nj.contains("f") && voices[vi].first.wave != Wave::Noise) {
                error = where + ": needs \"f\" (Hz) or \"n\" (a note name)";
                return false;
            }
            // Read after "n", so "f" wins when a note gives both.
            if (!ReadNumber(nj, "f", n.f, true, where, error) ||
                !ReadNumber(nj, "t", n.t, true, where, error) ||
                !ReadNumber(nj, "d", n.d, true, where, error) ||
                !ReadNumber(nj, "v", n.v, true, where, error))
                return false;
            // Must follow the reading of "f": without "to", the note then glides from its pitch to
            // the same pitch.
            n.to = n.f;
            if (!ReadNumber(nj, "to", n.to, true, where, error)) return false;
            if (n.d <= 0) {
                error = where + ".d: expected a length above 0";
                return false;
            }
            // A loop wraps its notes rather than growing, so "length" alone does not bound the work.
            const float span = n.d + voices[vi].first.release;
            if (n.t + span > kMaxSeconds) {
                error = where + ": ends after " + std::to_string(static_cast<int>(kMaxSeconds)) + " seconds";
                return false;
            }
            // Summed over every voice, releases included, which holds the mixing loop to about 600
            // * 22050 = 13.2 million steps.
            noteSeconds += span;
            if (noteSeconds > kMaxNoteSeconds) {
                error = name + ": its notes last over " + std::to_string(static_cast<int>(kMaxNoteSeconds)) +
                        " seconds in all";
                return false;
            }
            notes[vi].push_back(n);
            length = std::max(length, n.t + n.d + voices[vi].first.release);
        }
    }
    if (d.contains("length")) {
        float l = 0;
        if (!ReadNumber(d, "length", l, true, name, error)) return false;
        // A length of 0 keeps the one worked out from the notes, though the clip still counts as a
        // loop below.
        if (l > 0) length = l;
    }
    if (length > kMaxSeconds) {
        error = name + ": longer than 120 seconds";
        return false;
    }
    // Rounded up so the last partial sample has room: 0.13 s is 2866.5 samples, so 2867.
    size_t total = static_cast<size_t>(std::ceil(length * kSampleRate));
    std::vector<float> mix(total, 0.0f);
    const bool loops = d.contains("length");  // asked once, not per sample
    // A fixed start gives a clip the same noise each time it is synthesised.
    uint32_t noise = 22222;
    for (size_t vi = 0; vi < voices.size(); ++vi) {
        const Voice& v = voices[vi].first;
        for (const Note& n : notes[vi]) {
            size_t s0 = static_cast<size_t>(n.t * kSampleRate);
            size_t count = static_cast<size_t>((n.d + v.release) * kSampleRate);
            float phase = 0;
            for (size_t k = 0; k < count; ++k) {
                // A loop's tail wraps to its start so the seam is seamless.
                size_t at = (s0 + k) % std::max<size_t>(total, 1);
                // Tests the unwrapped position, since `at` has already been folded back into the
                // mix.
                if (!loops && s0 + k >= total) break;
                float t = static_cast<float>(k) / kSampleRate;
                // With an attack of 0 the ramp is skipped and the note starts at full level.
                float env = t < v.attack ? t / std::max(v.attack, 1e-4f) : 1.0f;
                // Fades to zero over the release: with d = 0.1 and release = 0.05, the factor at t
                // = 0.125 is 0.5.
                if (t > n.d) env *= std::max(0.0f, 1 - (t - n.d) / std::max(v.release, 1e-4f));
                // A gentle decay keeps plucked notes from droning.
                env *= std::exp(-t * 1.5f);
                // Held at 1 through the release, so the pitch stays at `to`. A glide from 660 to
                // 880 Hz passes 770 halfway through d.
                float k01 = std::min(t / n.d, 1.0f);
                float f = n.f + (n.to - n.f) * k01;
                // Summed step by step rather than computed as f * t, which would make the waveform
                // jump while the pitch glides.
                phase += f / kSampleRate;
                mix[at] += Oscillator(v.wave, phase, noise) * env * v.volume * n.v;
            }
        }
    }
    out.samples.resize(total);
    for (size_t i = 0; i < total; ++i) {
        // Huge volumes can still meet a silent envelope as inf * 0.
        float x = std::isnan(mix[i]) ? 0.0f : mix[i];
        // Scaled so that 1 maps to 1. Louder sums go slightly past it, 2 giving about 1.22, which
        // is why the clamp follows.
        float y = std::tanh(x * 1.1f) / std::tanh(1.1f);  // soft limiter
        out.samples[i] = static_cast<int16_t>(std::clamp(y, -1.0f, 1.0f) * 32000.0f);
    }
    return true;
}

bool SynthesizeClip(const sw::Json& description, const std::string& path, Pcm& out) {
    std::string error;
    if (Synthesize(description, path.empty() ? "(clip)" : path, out, error)) return true;
    // Whole, as one write: no printf family, which the web build leaves out.
    std::fputs(("audio: " + error + "\n").c_str(), stderr);
    return false;
}

}  // namespace sw::audio
