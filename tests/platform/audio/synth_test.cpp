// Clip synthesis: the description format, its errors, and the shipped sounds.
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/read_file.h"

namespace sw::audio {
namespace {

using ordered_json = sw::Json;

TEST(Synth, LengthFollowsTheLastNoteOrTheLoopLength) {
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(Synthesize(
        ordered_json::parse(R"({"wave":"square","release":0.05,"notes":[{"f":440,"t":0.1,"d":0.2}]})"),
        "Sounds/A", pcm, error))
        << error;
    // The clip ends when the last note's release does: start 0.1 + length 0.2 + release 0.05 =
    // 0.35 s.
    EXPECT_NEAR(pcm.Seconds(), 0.35f, 0.001f);
    // A loop has exactly its length, and a note running past the end wraps to the start.
    ASSERT_TRUE(Synthesize(ordered_json::parse(R"({"length":1.0,"notes":[{"n":"A4","t":0.9,"d":0.3}]})"),
                           "Sounds/L", pcm, error));
    // One second of loop is exactly kSampleRate samples, although the note itself runs to 0.9 +
    // 0.3 = 1.2 s.
    EXPECT_EQ(pcm.samples.size(), static_cast<size_t>(kSampleRate));
    int loud = 0;
    // The only note starts at 0.9 s, so sound in the first 2000 samples can only be its wrapped
    // end; if the tail were cut, they would all be silent.
    for (size_t i = 0; i < 2000; ++i) loud += std::abs(pcm.samples[i]) > 1000;
    EXPECT_GT(loud, 100);
    int peak = 0;
    for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(peak, 32000);
}

TEST(Synth, BadDescriptionsNameTheMember) {
    struct Case {
        const char* json;
        const char* where;
    };
    // Each `where` is a fragment of the error, with the path of the member at fault and indices
    // counted from 0: the second voice is voices[1]. In the last case each 100 s note is within
    // the 120 s limit, so only the sum of all six can refuse them.
    const Case cases[] = {
        {R"([1, 2])", "Sounds/X: expected a JSON object"},
        {R"({"notes": []})", "Sounds/X.notes"},
        {R"({"wave": "organ", "notes": [{"f": 1}]})", "Sounds/X.wave: unknown wave \"organ\""},
        {R"({"notes": [{"f": -3}]})", "Sounds/X.notes[0].f"},
        {R"({"notes": [{"f": 440}, {"n": "H2"}]})", "Sounds/X.notes[1].n"},
        {R"({"notes": [{"t": 0}]})", "Sounds/X.notes[0]: needs \"f\""},
        {R"({"notes": [{"f": 440, "d": 0}]})", "Sounds/X.notes[0].d"},
        {R"({"voices": [{"notes": [{"f": 1}]}, {"volume": "loud", "notes": [{"f": 1}]}]})",
         "Sounds/X.voices[1].volume"},
        {R"({"length": 500, "notes": [{"f": 1}]})", "longer than 120 seconds"},
        {R"({"volume": 1e300, "notes": [{"f": 440}]})", "Sounds/X.volume"},
        // A loop's length does not bound its notes: each would be synthesised whole.
        {R"({"length": 1, "notes": [{"f": 440, "d": 10000}]})", "Sounds/X.notes[0]: ends after 120 seconds"},
        {R"({"length": 1, "notes": [{"f": 440, "d": 100}, {"f": 440, "d": 100}, {"f": 440, "d": 100},
                                       {"f": 440, "d": 100}, {"f": 440, "d": 100}, {"f": 440, "d": 100}]})",
         "Sounds/X: its notes last over 600 seconds in all"},
    };
    for (const Case& c : cases) {
        Pcm pcm;
        std::string error;
        // Every text here is well-formed JSON, so a refusal comes from Synthesize and not from the
        // parser.
        EXPECT_FALSE(Synthesize(ordered_json::parse(c.json), "Sounds/X", pcm, error)) << c.json;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.json << " gave: " << error;
    }
}

TEST(Synth, NoteNames) {
    struct Case {
        const char* name;
        float hz;
    };
    // Equal temperament around A4 = 440 Hz: C#5 is four semitones up, 440 * 2^(4/12) = 554.37, and
    // Bb3 is eleven down, 440 * 2^(-11/12) = 233.08.
    const Case good[] = {{"A4", 440}, {"A5", 880}, {"C4", 261.63f}, {"C#5", 554.37f}, {"Bb3", 233.08f}};
    for (const Case& c : good) {
        float hz = 0;
        ASSERT_TRUE(NoteFrequency(c.name, hz)) << c.name;
        EXPECT_NEAR(hz, c.hz, 0.05f) << c.name;
    }
    // A name needs a capital letter from A to G and a one-digit octave, so an accidental without
    // an octave and a two-digit octave are both refused.
    for (const char* bad : {"", "A", "H4", "A#", "A10", "a4"}) {
        float hz = 0;
        EXPECT_FALSE(NoteFrequency(bad, hz)) << bad;
    }
}

TEST(Synth, EveryShippedSoundSynthesises) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(STACKWAY_ASSETS_DIR) + "/Sounds")) {
        if (e.path().extension() != ".json") continue;
        auto j = ordered_json::parse(sw::ReadText(e.path().string()));
        Pcm pcm;
        std::string error;
        EXPECT_TRUE(Synthesize(j, e.path().stem().string(), pcm, error)) << error;
        EXPECT_GT(pcm.Seconds(), 0.02f) << e.path();
        // Theme may last up to 30 s; any other sound must stay under 3 s.
        EXPECT_LT(pcm.Seconds(), e.path().stem() == "Theme" ? 30.0f : 3.0f) << e.path();
        ++count;
    }
    // The exact count keeps the loop from passing on an empty folder, and has to change whenever a
    // sound is added or removed.
    EXPECT_EQ(count, 8);
}

}  // namespace
}  // namespace sw::audio
