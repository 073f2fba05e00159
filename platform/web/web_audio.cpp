#include "platform/web/web_audio.h"

#include <emscripten.h>

#include "platform/audio/synth.h"

// The context and its sounds live on the page (Module.swAudio); the game
// refers to a clip's buffer and a sound's source by their index there.
// A source remembers its clip, loop and gain so that a pause, which Web Audio
// has not, is a stop and a start at the same place.
// clang-format off
EM_JS(int, sw_audio_open, (), {
    var Context = window.AudioContext || window['webkitAudioContext'];
    if (!Context) return 0;
    try {
        var a = Module.swAudio = {ctx: new Context(), buffers: [null], sources: [null], live: false, rest: 0, until: 0};
    } catch (e) { return 0; }
    // Loops (the theme) play in a context of their own with long buffers: a running
    // context costs the browser a wake-up of two threads per buffer, and the music's
    // lateness is never heard. Effects keep the short buffers, in a context that runs
    // only around them and the input that makes them.
    try {
        a.music = new Context({'latencyHint': 0.05});
    } catch (e) {
        a.music = a.ctx;
    }
    a.playing = function(s) {
        return !!s.node && (s.loop || s.c.currentTime < s.from + s.buffer.duration);
    };
    // The effects' context runs while the page's audio may, from an input or an effect
    // until a while after the last one ends.
    a.ready = function(seconds) {
        if (!a.live || a.ctx === a.music) return;
        a.until = Math.max(a.until, performance.now() + 1000 * seconds + 2500);
        if (a.ctx.state !== 'running') a.ctx.resume();
        if (!a.rest) a.rest = setTimeout(a.settle, a.until - performance.now());
    };
    a.settle = function() {
        a.rest = 0;
        var sounding = a.sources.some(function(s) { return s && s.c === a.ctx && a.playing(s); });
        var left = sounding ? 500 : a.until - performance.now();
        if (left > 0) a.rest = setTimeout(a.settle, left);
        else if (a.live) a.ctx.suspend();
    };
    a.start = function(s, offset) {
        var c = s.c = s.loop ? a.music : a.ctx;
        var node = c.createBufferSource(), gain = c.createGain();
        node.buffer = s.buffer;
        node.loop = s.loop;
        gain.gain.value = s.gain;
        node.connect(gain);
        gain.connect(c.destination);
        node.start(0, offset);
        s.node = node;
        s.amp = gain;
        s.from = c.currentTime - offset;
        if (!s.loop) a.ready(s.buffer.duration - offset);
    };
    a.halt = function(s) {
        if (!s.node) return;
        s.node.stop();
        s.node.disconnect();
        s.amp.disconnect();
        s.node = s.amp = null;
    };
    // For the page's own checks (quoted, as the glue's minifier renames the rest): the
    // context the theme plays in, and the effects' one.
    window['stackwayAudio'] = a.music;
    window['stackwayEffects'] = a.ctx;
    return 1;
});
EM_JS(int, sw_audio_buffer, (const int16_t* samples, int count, int rate), {
    var a = Module.swAudio;
    try {
        var b = a.ctx.createBuffer(1, count, rate), d = b.getChannelData(0), at = samples >> 1;
        for (var i = 0; i < count; i++) d[i] = HEAP16[at + i] / 32768;
    } catch (e) { return 0; }
    return a.buffers.push(b) - 1;
});
EM_JS(int, sw_audio_source, (), { return Module.swAudio.sources.push({gain: 1, held: -1}) - 1; });
EM_JS(void, sw_audio_play, (int source, int buffer, float volume, int loop), {
    var a = Module.swAudio, s = a.sources[source];
    a.halt(s);
    s.buffer = a.buffers[buffer];
    s.loop = !!loop;
    s.gain = volume;
    s.held = -1;
    a.start(s, 0);
});
EM_JS(void, sw_audio_stop, (int source), {
    var a = Module.swAudio, s = a.sources[source];
    a.halt(s);
    // A sound stopped while paused stays stopped on the return.
    s.held = -1;
});
EM_JS(void, sw_audio_volume, (int source, float volume), {
    var s = Module.swAudio.sources[source];
    s.gain = volume;
    if (s.amp) s.amp.gain.value = volume;
});
EM_JS(void, sw_audio_pause, (int paused), {
    var a = Module.swAudio;
    for (var i = 1; i < a.sources.length; i++) {
        var s = a.sources[i];
        if (paused && a.playing(s)) {
            var at = s.c.currentTime - s.from;
            s.held = s.loop ? at % s.buffer.duration : at;
            a.halt(s);
        } else if (!paused && s.held >= 0) {
            a.start(s, s.held);
            s.held = -1;
        }
    }
});
EM_JS(int, sw_audio_audible, (), {
    var a = Module.swAudio;
    return a.sources.some(function(s) { return s && s.gain > 0 && a.playing(s); }) ? 1 : 0;
});
EM_JS(void, sw_audio_suspend, (), {
    var a = Module.swAudio;
    if (!a) return;
    a.live = false;
    // Also when the autoplay rule holds them back: only a context the page suspended
    // stops the browser's audio thread.
    [a.music, a.ctx].forEach(function(c) { if (c.state !== 'closed') c.suspend(); });
});
EM_JS(void, sw_audio_resume, (), {
    var a = Module.swAudio;
    if (!a) return;
    a.live = true;
    if (a.music.state !== 'running') a.music.resume();
    a.ready(0);
});
EM_JS(void, sw_audio_prime, (), {
    var a = Module.swAudio;
    if (a) a.ready(0);
});
// clang-format on

namespace sw {

bool WebAudio::Open(std::string& error) {
    open_ = sw_audio_open() != 0;
    if (!open_) error = "this browser has no Web Audio";
    return open_;
}

int WebAudio::Buffer(const AudioClip& clip) {
    auto it = buffers_.find(clip.path);
    if (it != buffers_.end()) return it->second;
    audio::Pcm pcm;
    int b = 0;
    // An empty clip sounds of nothing: it gets no buffer (Web Audio makes none of no length).
    if (audio::SynthesizeClip(clip.json, clip.path, pcm) && !pcm.samples.empty())
        b = sw_audio_buffer(pcm.samples.data(), static_cast<int>(pcm.samples.size()), pcm.sampleRate);
    buffers_[clip.path] = b;
    return b;
}

int WebAudio::Source(uint64_t id) {
    auto it = sources_.find(id);
    if (it != sources_.end()) return it->second;
    return sources_[id] = sw_audio_source();
}

void WebAudio::Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) {
    if (!open_) return;
    const int b = Buffer(clip);
    if (!b) return;
    // A sound asked for again while it plays starts over.
    sw_audio_play(Source(sourceId), b, volume, loop);
}

void WebAudio::Stop(uint64_t sourceId) {
    if (auto it = sources_.find(sourceId); it != sources_.end()) sw_audio_stop(it->second);
}

void WebAudio::SetVolume(uint64_t sourceId, float volume) {
    if (auto it = sources_.find(sourceId); it != sources_.end()) sw_audio_volume(it->second, volume);
}

void WebAudio::SetPaused(bool paused) {
    if (open_) sw_audio_pause(paused);
}

bool WebAudio::Audible() const {
    return open_ && sw_audio_audible() != 0;
}

void WebAudio::Suspend() {
    sw_audio_suspend();
}

void WebAudio::Resume() {
    sw_audio_resume();
}

void WebAudio::Prime() {
    sw_audio_prime();
}

}  // namespace sw
