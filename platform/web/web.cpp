// The web backend. The browser's callbacks fill Input between frames; each
// display frame runs the shared FrameStep. While nothing moves the display-rate
// loop is paused: a timer runs the next frame when the game's next routine is
// due (FrameStep::IdleSeconds, so its real-time delays keep their time), and any
// input resumes the loop at once.
#include "platform/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/print_line.h"
#include "engine/input/input.h"
#include "engine/io/read_file.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/assembly/game_announce.h"
#include "game/assembly/game_start.h"
#include "platform/backend/backend.h"
#include "platform/backend/query_args.h"
#include "platform/gl/front_end.h"
#include "platform/web/web_audio.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

// clang-format off
EM_JS(char*, sw_storage_get, (const char* key), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return 0;
        var n = lengthBytesUTF8(v) + 1;
        var p = _malloc(n);
        stringToUTF8(v, p, n);
        return p;
    } catch (e) { return 0; }
});
EM_JS(int, sw_storage_set, (const char* key, const char* value), {
    try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});
EM_JS(void, sw_storage_append_line, (const char* key, const char* line), {
    try {
        var k = UTF8ToString(key);
        window.localStorage.setItem(k, (window.localStorage.getItem(k) || "") + UTF8ToString(line) + '\n');
    } catch (e) {}
});
// The asset archive the page fetched before main (data_fetch.js), handed over once.
EM_JS(int, sw_data_size, (), { return Module.stackwayData ? Module.stackwayData.length : -1; });
EM_JS(void, sw_data_take, (char* to), {
    HEAPU8.set(Module.stackwayData, to);
    delete Module.stackwayData;
});
EM_JS(void, sw_storage_persist, (), {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
});
// The first gamepad of the Gamepad API in its standard mapping, as bits: d-pad
// up, down, left, right (1, 2, 4, 8), A (16), B (32), Y (64); the left stick in per mille
// through the two pointers. -1 while none is known (see sw_gamepad_watch). The API only
// tells what is held at the moment it is asked, and a frame (or the sleep between two)
// can outlast a quick tap of a button: while a pad is connected a fast timer samples it,
// and a read also reports what went down since the last one.
EM_JS(int, sw_gamepad_read, (int* stickX, int* stickY), {
  const pad = Module.swPad;
  if (!pad || !pad.on) return -1;
  const p = pad.first();
  if (!p) {
    pad.lost();
    return -1;
  }
  if (!pad.timer) pad.timer = setInterval(() => { const q = pad.first(); if (q) pad.seen |= pad.bits(q); }, 8);
  const held = pad.bits(p) | pad.seen;
  pad.seen = 0;
  HEAP32[stickX >> 2] = Math.round((p.axes[0] || 0) * 1000);
  HEAP32[stickY >> 2] = Math.round((p.axes[1] || 0) * 1000);
  return held;
});
EM_JS(void, sw_open_url, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});
EM_JS(int, sw_reduced_motion, (), {
    return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
});
EM_JS(double, sw_device_pixel_ratio, (), { return Math.min(window.devicePixelRatio || 1, 3); });
// The query string decoded, one "name=value" a line.
EM_JS(char*, sw_query_lines, (), {
    var lines = [];
    try {
        new URLSearchParams(window.location.search).forEach(function(v, k) {
            if (k.indexOf('\n') < 0 && v.indexOf('\n') < 0) lines.push(k + '=' + v);
        });
    } catch (e) {}
    var s = lines.join('\n');
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
EM_JS(void, sw_show_failure, (const char* message), {
    var el = document.getElementById('status');
    if (el) { el.classList.remove('under'); el.removeAttribute('aria-hidden'); el.textContent = UTF8ToString(message); }
});
// Frames run and presented, for the page's own figures (the idle benchmark reads them).
// What the page or its checks read is named in quotes: the glue's minifier renames the rest.
EM_JS(void, sw_count_frame, (int presented), {
    window['stackwayFrames'] = (window['stackwayFrames'] || 0) + 1;
    if (presented) window['stackwayPresented'] = (window['stackwayPresented'] || 0) + 1;
});
// The screen in words, for screen readers: what changed into the live region, what is on
// screen now into the canvas's name.
EM_JS(void, sw_announce, (const char* said, const char* summary), {
    var live = document.getElementById('announce');
    if (live) live.textContent = UTF8ToString(said);
    var canvas = document.getElementById('canvas');
    var now = UTF8ToString(summary);
    if (canvas && now) canvas.setAttribute('aria-label', 'Stackway: ' + now + '. Swipe, or press the arrow keys, to move.');
});
// A whole line to the page's console at once: the C streams hand it over a character at a time.
EM_JS(void, sw_console_line, (const char* line, int warn), { (warn ? err : out)(UTF8ToString(line)); });
// The page's input and life-cycle events, each handed to `handler` (kind, a, x, y, d: see
// PageEvent); a true answer keeps the event from the browser (no scrolling, zooming,
// synthetic mouse events, or page keys the game took). Ours, not the runtime's listeners,
// which copy every event whole into memory. Positions are in CSS pixels from the canvas's
// corner; a key's code goes to `code` (32 bytes).
using sw_page_handler = int (*)(int, int, double, double, double);
EM_JS(void, sw_listen, (const char* canvasId, char* code, sw_page_handler handler), {
    const canvas = document.querySelector(UTF8ToString(canvasId));
    const call = wasmTable.get(handler);
    const on = (target, type, f) => target.addEventListener(type, e => { if (f(e)) e.preventDefault(); }, type != 'resize');
    const at = (e, kind, a, d) => {
        const r = canvas.getBoundingClientRect();
        return call(kind, a, e.clientX - r.left, e.clientY - r.top, d || 0);
    };
    const key = e => { stringToUTF8(e.code || "", code, 32); return call(e.type == 'keyup' ? 1 : 0, e.repeat ? 1 : 0, 0, 0, 0); };
    on(window, 'keydown', key);
    on(window, 'keyup', key);
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach((type, i) => on(canvas, type, e => {
        for (const t of e.changedTouches) at(t, 2 + i, t.identifier);
        return 1;
    }));
    on(canvas, 'mousedown', e => at(e, 6, e.button));
    on(window, 'mousemove', e => at(e, 7, e.button));
    on(window, 'mouseup', e => at(e, 8, e.button));
    on(canvas, 'wheel', e => at(e, 9, e.deltaMode, e.deltaY));
    on(document, 'visibilitychange', () => call(10, document.hidden ? 1 : 0, 0, 0, 0));
    on(canvas, 'webglcontextlost', () => call(11, 0, 0, 0, 0));
    on(canvas, 'webglcontextrestored', () => call(12, 0, 0, 0, 0));
    on(window, 'resize', () => call(13, 0, 0, 0, 0));
});
// Watches for a pad and tells `handler` (kind 14) when one comes, to wake the loop.
// Chromium polls every pad at display rate in its browser process for as long as the page
// has a gamepad listener or, after a getGamepads() call, until its last gamepad listener
// goes: that alone costs an idle page more than the rest of the game. So without a pad
// the page listens only for a short look twice a second, long enough for a few of the
// browser's polls, and reads the pads at its end; a pad found (or announced meanwhile)
// keeps the listener, and the polling, until it is gone.
EM_JS(void, sw_gamepad_watch, (sw_page_handler handler), {
  const call = wasmTable.get(handler);
  const lookEveryMs = 500, lookForMs = 50;
  const pad = Module.swPad = { on: false, seen: 0, timer: 0, next: 0, listener: null };
  pad.first = () => {
    for (const p of (navigator.getGamepads ? navigator.getGamepads() : [])) if (p && p.connected) return p;
    return null;
  };
  pad.bits = p => {
    const on = i => p.buttons[i] && p.buttons[i].pressed ? 1 : 0;
    return on(12) | on(13) << 1 | on(14) << 2 | on(15) << 3 | on(0) << 4 | on(1) << 5 | on(3) << 6;
  };
  const listen = yes => {
    if (yes == !!pad.listener) return;
    if (yes) {
      pad.listener = () => found();
      addEventListener('gamepadconnected', pad.listener);
    } else {
      removeEventListener('gamepadconnected', pad.listener);
      pad.listener = null;
    }
  };
  const found = () => {
    if (pad.on) return;
    pad.on = true;
    clearTimeout(pad.next);
    listen(true);
    call(14, 0, 0, 0, 0);
  };
  const look = () => {
    if (pad.on) return;
    pad.next = setTimeout(look, lookEveryMs);
    if (document.hidden) return;  // the browser polls no pad for a hidden page
    listen(true);
    setTimeout(() => {
      if (pad.on) return;
      if (pad.first()) found(); else listen(false);
    }, lookForMs);
  };
  pad.lost = () => {
    pad.on = false;
    if (pad.timer) clearInterval(pad.timer);
    pad.timer = 0;
    pad.seen = 0;
    listen(false);
    clearTimeout(pad.next);
    look();
  };
  look();
});

EM_JS(void, sw_first_frame, (), { if (window['onStackwayFirstFrame']) window['onStackwayFirstFrame'](); });
// clang-format on

namespace sw {

std::map<std::string, PrefValue> LocalStoragePrefsBackend::Load() {
    std::map<std::string, PrefValue> out;
    char* raw = sw_storage_get(key_.c_str());
    if (!raw) return out;
    std::string text = raw;
    std::free(raw);
    std::string problem = DecodePrefsTable(text, out);
    if (problem.empty()) return out;
    // Keep the unreadable text under another key so nothing is lost, then start afresh.
    out.clear();
    std::string aside = key_ + ".corrupt-" + std::to_string(static_cast<long long>(emscripten_get_now()));
    const bool kept = sw_storage_set(aside.c_str(), text.c_str());
    Log::Warning("Preferences localStorage[\"{0}\"] {1}; {2}, starting from defaults", key_, problem,
                 kept ? "kept as \"" + aside + "\"" : std::string("could not keep a copy"));
    return out;
}

bool LocalStoragePrefsBackend::Save(const std::map<std::string, PrefValue>& values, std::string& error) {
    const std::string text = EncodePrefsTable(values, "localStorage[\"" + key_ + "\"]");
    if (sw_storage_set(key_.c_str(), text.c_str())) return true;
    error = "localStorage[\"" + key_ + "\"]: the browser refused the write (full or disabled)";
    return false;
}

namespace {

// The canvas's pixels to its laid-out size: a size set, even an unchanged one, makes the
// browser allocate a new drawing buffer, so it is set only when it differs.
std::pair<int, int> FitCanvas(const char* canvas, float dpr) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(canvas, &cssW, &cssH);
    const int w = std::max(1, static_cast<int>(std::lround(cssW * dpr)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * dpr)));
    int nowW = 0, nowH = 0;
    emscripten_get_canvas_element_size(canvas, &nowW, &nowH);
    if (w != nowW || h != nowH) emscripten_set_canvas_element_size(canvas, w, h);
    return {w, h};
}

void Tick();

// The display-rate loop: Tick at every frame the browser shows while the loop is on.
// Our own, as emscripten_set_main_loop brings the runtime's whole Browser object.
struct FrameLoop {
    bool on = false;
    bool scheduled = false;  // a frame callback is asked for
    bool quit = false;
};

FrameLoop& Loop() {
    static FrameLoop l;
    return l;
}

EM_BOOL OnDisplayFrame(double, void*) {
    FrameLoop& l = Loop();
    if (l.on) Tick();
    l.scheduled = l.on;
    return l.scheduled;
}

void RunLoop(bool on) {
    FrameLoop& l = Loop();
    l.on = on && !l.quit;
    if (!l.on || l.scheduled) return;
    l.scheduled = true;
    emscripten_request_animation_frame_loop(OnDisplayFrame, nullptr);
}

// A running audio context costs the page CPU even for silence (the theme loops at
// volume 0): it is suspended while nothing audible plays and resumed for a sound.
// It is made at the first gesture, not at start: before one it could play nothing, and
// making it is one of the start-up's longest tasks. Loops asked for before (the theme)
// start then.
class WebAudioOutput : public WebAudio {
public:
    void Play(const AudioClip& clip, float volume, bool loop, uint64_t sourceId) override {
        if (!opened_) {
            if (loop)
                waiting_.insert_or_assign(sourceId, Waiting{clip, volume});
            else
                waiting_.erase(sourceId);
            return;
        }
        if (volume > 0) Wake();
        WebAudio::Play(clip, volume, loop, sourceId);
    }
    void Stop(uint64_t sourceId) override {
        if (!opened_)
            waiting_.erase(sourceId);
        else
            WebAudio::Stop(sourceId);
    }
    void SetVolume(uint64_t sourceId, float volume) override {
        if (!opened_) {
            if (auto it = waiting_.find(sourceId); it != waiting_.end()) it->second.volume = volume;
            return;
        }
        if (volume > 0) Wake();
        WebAudio::SetVolume(sourceId, volume);
    }
    bool Audible() const override { return opened_ && WebAudio::Audible(); }
    // At the first gesture, which alone may start the context; a failure is said once and
    // the game plays on silent. The loops asked for before (the theme, synthesised on
    // its first play) start in a task of their own right after, not in the gesture's.
    void OpenNow() {
        if (open_ || failed_) return;
        std::string error;
        if (!Open(error)) {
            failed_ = true;
            PrintLine(stdout, {"stackway: ", error, "; playing without sound"});
            return;
        }
        open_ = true;
        emscripten_set_timeout(StartWaiting, 0, this);
    }
    static void StartWaiting(void* self) {
        auto& out = *static_cast<WebAudioOutput*>(self);
        out.opened_ = true;
        for (auto& [id, w] : out.waiting_) out.WebAudio::Play(w.clip, w.volume, true, id);
        out.waiting_.clear();
        if (out.away_)
            out.SetPaused(true);
        else if (out.Audible())
            out.Wake();  // quietened meanwhile, as nothing audible played yet
    }
    void Quiet();
    void Wake();
    // Away: the context is suspended whatever plays; back: it resumes if a gesture ever let it.
    void SetPaused(bool paused) override {
        away_ = paused;
        if (!opened_) return;
        WebAudio::SetPaused(paused);
        if (paused) {
            suspended_ = true;
            Suspend();
        } else if (Audible()) {
            Wake();
        }
    }

private:
    struct Waiting {
        AudioClip clip;
        float volume;
    };
    std::map<uint64_t, Waiting> waiting_;
    bool open_ = false;    // the context exists
    bool opened_ = false;  // and plays: the waiting loops have started
    bool failed_ = false;
    bool suspended_ = false;
    bool away_ = false;
    friend void Gesture();
};

class WebBackend : public Backend {
public:
    explicit WebBackend(const WebOptions& options) : options_(options) {}
    const char* Name() const override { return "web"; }
    std::shared_ptr<PrefsBackend> OpenStorage(const std::string& dataDir, bool temporary) override {
        if (temporary) return std::make_shared<MemoryPrefsBackend>();
        sw_storage_persist();
        return std::make_shared<LocalStoragePrefsBackend>(
            dataDir.empty() ? options_.storageKey : options_.storageKey + "." + dataDir);
    }
    std::shared_ptr<AudioOutput> OpenAudio() override {
        audio = std::make_shared<WebAudioOutput>();
        return audio;
    }
    // A browser opens no store application: a store link opens its page on the web.
    void OpenUrl(const std::string& url) override { sw_open_url(Application::WebAddressOf(url).c_str()); }
    // No threads in this build: the search takes a few milliseconds of each frame.
    rules::SearchSettings BoardSearch() const override {
        rules::SearchSettings s;
        s.sliceStates = 200'000;
        s.sliceSeconds = 0.004;
        return s;
    }
    void ConfigureSdks(const sw::admediation::NetworkSettings& network, uint64_t) override {
        sw::admediation::AdMediation::Configure(
            network, {sw::admediation::Delivery::MainLoop, sw::admediation::ClockKind::Real, 0, false});
        sw::analytics::Settings settings;
        settings.mainLoop = true;
        sw::analytics::Analytics::Configure(settings);
        sw::analytics::Analytics::SetSink([key = options_.analyticsKey](const std::string& line) {
            sw_storage_append_line(key.c_str(), line.c_str());
        });
    }
    bool PollInput() override {
        const float dpr = static_cast<float>(sw_device_pixel_ratio());
        const auto [w, h] = FitCanvas(options_.canvas.c_str(), dpr);
        if (w != surface_.width || h != surface_.height) surface_ = {w, h, dpr};
        surface_.pixelRatio = dpr;
        PollGamepad();
        return true;
    }
    // A gamepad sends no events: while one is connected, sleeps stay short enough to poll it.
    bool gamepadPresent = false;
    double FrameDelta() override { return clock_.Tick(emscripten_get_now() / 1000.0); }
    Surface surface() const override { return surface_; }
    void Present(const gl::FrameData& frame, const Surface& s, double dt) override {
        front.Present(frame, s.width, s.height, dt);
        presented = true;
    }
    void Quit() override {
        Loop().quit = true;
        RunLoop(false);
    }

    gl::FrontEnd front;
    bool presented = false;
    std::shared_ptr<WebAudioOutput> audio;

private:
    void PollGamepad() {
        int x = 0, y = 0;
        const int bits = sw_gamepad_read(&x, &y);
        if (gamepadPresent != (bits >= 0))
            PrintLine(stdout,
                      {bits >= 0 ? "stackway: a gamepad is connected" : "stackway: the gamepad is gone"});
        gamepadPresent = bits >= 0;
        gl::GamepadState pad;
        if (gamepadPresent) {
            pad.up = bits & 1;
            pad.down = bits & 2;
            pad.left = bits & 4;
            pad.right = bits & 8;
            pad.a = bits & 16;
            pad.b = bits & 32;
            pad.y = bits & 64;
            pad.stickX = static_cast<float>(x) / 1000;
            pad.stickY = static_cast<float>(y) / 1000;
        }
        gamepad_.Feed(pad);
    }
    gl::GamepadKeys gamepad_;
    const WebOptions& options_;
    Surface surface_{0, 0, 1};
    FrameClock clock_;
};

// The identity the announcer's bus listeners are registered under; no game listener uses it.
constexpr int32_t kAnnounceListener = 0x5a1d;

struct WebState {
    WebOptions options;
    std::unique_ptr<WebBackend> backend;
    std::unique_ptr<FrameStep> step;
    std::unique_ptr<BootedGame> game;
    std::unique_ptr<ScreenAnnouncer> announcer;
    bool first = true;
    bool gestured = false;
    bool sleeping = false;  // the display-rate loop is paused
    bool wakeDue = false;   // a wake-up timer is set
    bool held = false;      // hidden: no frames at all until the page shows again
    bool redraw = false;    // the next frame is presented whatever changed
    bool drawDue = false;   // the last frame's update ran, its draw is a task to come
    int lastW = 0, lastH = 0;
    float dpr = 1;
    bool parallelShaders = false;  // the context tells when its shaders are built
    int readAhead = 0;             // the next of the first play's files to read
    ScopedConnection logLines;     // the log to the console, a line at a time
};

WebState& S() {
    static WebState s;
    return s;
}

// Input, a resize or the idle timer: back to the display-rate loop.
void Wake() {
    WebState& s = S();
    if (!s.sleeping || s.held) return;
    s.sleeping = false;
    RunLoop(true);
}

void Sleep();
void RunFrame();

// While asleep the timer runs the frame itself, outside the display loop: waking
// that loop for a frame that turns out idle costs the browser a composited frame.
void OnWakeTimer(void*) {
    WebState& s = S();
    s.wakeDue = false;
    if (!s.sleeping || s.held) return;
    RunFrame();
    if (s.step->WantsFrames())
        Wake();
    else
        Sleep();
}

// Before the page's first gesture the context cannot run, audible or not.
void WebAudioOutput::Quiet() {
    if (suspended_ || (Audible() && S().gestured)) return;
    suspended_ = true;
    Suspend();
}

// Only a gesture may start audio; after it, a sound asked for resumes it.
void WebAudioOutput::Wake() {
    if (!suspended_ || away_ || !S().gestured) return;
    suspended_ = false;
    Resume();
}

void Gesture() {
    Wake();
    WebAudio::Prime();
    if (S().gestured) return;
    S().gestured = true;
    if (S().backend && S().backend->audio) {
        S().backend->audio->OpenNow();
        S().backend->audio->suspended_ = false;
    }
    WebAudio::Resume();
}

Key KeyFor(const char* code) {
    std::string c = code;
    if (c == "ArrowUp") return Key::Up;
    if (c == "ArrowDown") return Key::Down;
    if (c == "ArrowLeft") return Key::Left;
    if (c == "ArrowRight") return Key::Right;
    if (c == "KeyW") return Key::W;
    if (c == "KeyA") return Key::A;
    if (c == "KeyS") return Key::S;
    if (c == "KeyD") return Key::D;
    if (c == "Space") return Key::Space;
    if (c == "Enter" || c == "NumpadEnter") return Key::Enter;
    if (c == "Escape") return Key::Escape;
    if (c == "KeyR") return Key::R;
    if (c == "KeyM") return Key::M;
    if (c == "Tab") return Key::Tab;
    return Key::None;
}

// What sw_listen hands over: the kind, then per kind a (and x, y, d).
enum class PageEvent {
    KeyDown,      // a: repeat; the code in keyCode
    KeyUp,        //
    TouchStart,   // a: the touch's identifier; x, y (one call per touch that changed)
    TouchMove,    //
    TouchEnd,     //
    TouchCancel,  //
    MouseDown,    // a: the button; x, y
    MouseMove,    //
    MouseUp,      //
    Wheel,        // a: deltaMode; x, y; d: deltaY
    Visibility,   // a: hidden
    ContextLost,
    ContextRestored,
    Resize,
    Gamepad,  // one is connected: its reads need frames
};

char keyCode[32];

bool OnKey(bool up, bool repeat) {
    Key k = KeyFor(keyCode);
    if (k == Key::None) return false;
    Gesture();
    if (up)
        Input::ReleaseKey(k);
    else if (!repeat)
        gl::PressGameKey(k);
    return true;  // arrows and space must not scroll the page
}

Vec2 Pixels(double x, double y) {
    const float dpr = S().backend ? S().backend->surface().pixelRatio : 1.0f;
    return {static_cast<float>(x) * dpr, static_cast<float>(y) * dpr};
}

void OnTouch(PageEvent type, int id, double x, double y) {
    Gesture();
    // A cancelled touch (the system took it) completes nothing.
    PointerEvent::Kind kind = type == PageEvent::TouchStart    ? PointerEvent::Kind::Down
                              : type == PageEvent::TouchMove   ? PointerEvent::Kind::Move
                              : type == PageEvent::TouchCancel ? PointerEvent::Kind::Cancel
                                                               : PointerEvent::Kind::Up;
    Input::Pointer({kind, Pixels(x, y), id});
}

bool mouseDown = false;
bool OnMouse(PageEvent type, int button, double x, double y) {
    if (button != 0 && type != PageEvent::MouseMove) return false;
    if (mouseDown || type == PageEvent::MouseDown) Wake();
    Vec2 p = Pixels(x, y);
    if (type == PageEvent::MouseDown) {
        Gesture();
        mouseDown = true;
        Input::Pointer({PointerEvent::Kind::Down, p, 0});
    } else if (type == PageEvent::MouseMove && mouseDown) {
        Input::Pointer({PointerEvent::Kind::Move, p, 0});
    } else if (type == PageEvent::MouseUp && mouseDown) {
        mouseDown = false;
        Input::Pointer({PointerEvent::Kind::Up, p, 0});
    }
    return true;
}

// Wheel and trackpad scrolling scroll the UI's lists, never the page.
void OnWheel(int deltaMode, double x, double y, double deltaY) {
    Wake();
    // Lines or pages count as notches; pixels (trackpads, deltaMode 0) in notches of about 100.
    const double notches = deltaMode == 0 ? deltaY / 100.0 : deltaY;
    Input::Wheel({Pixels(x, y), static_cast<float>(-notches)});
}

// Hidden, the page runs no frames (no timer either) unless an ad on show keeps the game running.
void OnVisibility(bool hidden) {
    WebState& s = S();
    Application::NotifyFocus(!hidden);
    SetAppPaused(hidden, hidden ? "page hidden" : "page shown");
    s.held = AppPaused();
    if (s.held) {
        Sleep();
    } else {
        s.redraw = true;
        Wake();
    }
}

// The browser dropped the GL context (phones do, in the background or short of
// memory): the game plays on undrawn, and a restored context gets everything
// drawn again from what the engine keeps.
void OnContextLost() {
    S().backend->front.renderer().ContextLost();
    PrintLine(stdout, {"stackway: the WebGL context was lost; waiting for it to come back"});
}

void OnContextRestored() {
    WebState& s = S();
    std::string error;
    if (!s.backend->front.renderer().ContextRestored(error)) {
        PrintLine(stdout, {"stackway: renderer: ", error});
        sw_show_failure("The game's picture could not be restored. Reload to go on.");
        return;
    }
    PrintLine(stdout, {"stackway: the WebGL context is back"});
    s.redraw = true;
    Wake();
}

int OnPageEvent(int kind, int a, double x, double y, double d) {
    const auto type = static_cast<PageEvent>(kind);
    switch (type) {
        case PageEvent::KeyDown:
        case PageEvent::KeyUp:
            return OnKey(type == PageEvent::KeyUp, a != 0);
        case PageEvent::TouchStart:
        case PageEvent::TouchMove:
        case PageEvent::TouchEnd:
        case PageEvent::TouchCancel:
            OnTouch(type, a, x, y);
            return 1;
        case PageEvent::MouseDown:
        case PageEvent::MouseMove:
        case PageEvent::MouseUp:
            return OnMouse(type, a, x, y);
        case PageEvent::Wheel:
            OnWheel(a, x, y, d);
            return 1;
        case PageEvent::Visibility:
            OnVisibility(a != 0);
            return 0;
        // Kept from the browser, a lost context is one it restores.
        case PageEvent::ContextLost:
            OnContextLost();
            return 1;
        case PageEvent::ContextRestored:
            OnContextRestored();
            return 1;
        case PageEvent::Resize:
        case PageEvent::Gamepad:
            Wake();
            return 0;
    }
    return 0;
}

// While the logo shows, the loop asleep, the first play's files are read one a task, so
// the home scene's first frames do not parse them; a scene loading ends it.
void ReadAhead(void*) {
    WebState& s = S();
    if (Engine::Current().isLoadingScene() || !ReadAheadFirstPlay(s.readAhead++)) return;
    constexpr int kReadAheadGapMs = 16;
    emscripten_set_timeout(ReadAhead, kReadAheadGapMs, nullptr);
}

// What a frame does after its draw: the page's figures, the screen reader's words, the first frame's news.
void AfterDraw() {
    WebState& s = S();
    WebBackend& b = *s.backend;
    s.redraw = false;
    if (const std::string said = s.announcer->Take(); !said.empty())
        sw_announce(said.c_str(), s.announcer->Summary().c_str());
    sw_count_frame(b.presented);
    if (b.presented && s.first) {
        s.first = false;
        PrintLine(stdout, {"stackway: first frame ", std::to_string(b.surface().width), "x",
                           std::to_string(b.surface().height)});
        sw_first_frame();
        emscripten_set_timeout(ReadAhead, 0, nullptr);
    }
}

void DrawLater(void*) {
    WebState& s = S();
    if (!s.drawDue || s.held) return;  // hidden: drawn when shown again
    s.drawDue = false;
    s.step->Draw(s.first || s.redraw);
    AfterDraw();
    // Asleep since the update (the wake-up timer ran it): what the draw found moving wakes the loop.
    if (s.step->WantsFrames()) Wake();
}

void RunFrame() {
    WebState& s = S();
    WebBackend& b = *s.backend;
    b.presented = false;
    // No threads here: the SDKs report from this frame's start, before the frame that drains them.
    sw::admediation::AdMediation::Pump();
    sw::analytics::Analytics::Pump();
    const double start = emscripten_get_now();
    if (s.step->Update()) {
        // A heavy frame (a scene loaded, a board spawned) draws in a task of its own, so
        // the page is never held for the two together; a frame that comes first draws it.
        constexpr double kHeavyUpdateMs = 4;
        if (emscripten_get_now() - start > kHeavyUpdateMs) {
            s.drawDue = true;
            emscripten_set_timeout(DrawLater, 0, nullptr);
            return;
        }
        s.step->Draw(s.first || s.redraw);
    }
    AfterDraw();
}

// Everything here runs on this loop and says when it is next due (the SDKs' events
// included), so a page at rest wakes this seldom, for whatever might not.
constexpr double kRestingWakeSeconds = 5;

// Nothing moves: no display-rate loop until input or the wake-up timer.
void Sleep() {
    WebState& s = S();
    if (s.backend->audio) s.backend->audio->Quiet();
    if (!s.sleeping) {
        s.sleeping = true;
        RunLoop(false);
    }
    if (!s.wakeDue && !s.held) {
        s.wakeDue = true;
        const double idle = s.backend->gamepadPresent ? std::min(s.step->IdleSeconds(), 1.0 / 30)
                                                      : s.step->IdleSeconds(kRestingWakeSeconds);
        emscripten_set_timeout(OnWakeTimer, idle * 1000.0, nullptr);
    }
}

void Tick() {
    if (S().held) return Sleep();
    if (S().drawDue) return DrawLater(nullptr);
    RunFrame();
    if (!S().first && !S().step->WantsFrames()) Sleep();
}

// A bad flag in the page's address ("?ads=fill=2") is named with the address's spelling.
std::string AddressProblem(const std::string& message) {
    if (message.rfind("--", 0) != 0) return message;
    const size_t colon = message.find(':');
    if (colon == std::string::npos) return message;
    return "in ?" + message.substr(2, colon - 2) + "=," + message.substr(colon + 1);
}

// Start-up runs in steps, each a task of its own, so the page stays responsive
// (a tap or a scroll of the browser's bar is never held up by the whole boot):
// the shaders go to the GPU first, to build while the services, the meshes, the
// textures, the component types and the logo scene each take a step; the loop
// starts once they are built.
struct StartUp {
    StartOptions start;
    int shaderWaits = 0;
};

void StartStep(void (*step)(void*), StartUp* up, int delayMs = 0) {
    emscripten_set_timeout(step, delayMs, up);
}

void Fail(StartUp* up, const char* shown) {
    sw_show_failure(shown);
    delete up;
}

void StartLoop(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    WebState& s = S();
    s.step = std::make_unique<FrameStep>(*s.backend);
    sw_listen(s.options.canvas.c_str(), keyCode, OnPageEvent);
    sw_gamepad_watch(OnPageEvent);
    delete up;
    // The browser calls Tick once per display frame until the game is idle (see Tick).
    RunLoop(true);
}

bool InstallAssets() {
    const int size = sw_data_size();
    if (size < 0) {
        PrintLine(stdout, {"stackway: stackway.data: the asset archive did not arrive"});
        return false;
    }
    std::string archive(static_cast<size_t>(size), '\0');
    sw_data_take(archive.data());
    auto files = std::make_shared<MemoryFiles>();
    std::string error;
    if (!files->Parse(std::move(archive), error)) {
        PrintLine(stdout, {"stackway: stackway.data: ", error});
        return false;
    }
    InstallMemoryFiles(std::move(files));
    return true;
}

void FinishRenderer(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    // Asked for before the GPU's side has built them, the shaders' results would block
    // the page until it has; past a couple of seconds the check waits for them.
    constexpr int kShaderPollMs = 4, kShaderPolls = 500;
    if (!S().backend->front.ProgramsReady() && ++up->shaderWaits < kShaderPolls)
        return StartStep(FinishRenderer, up, kShaderPollMs);
    std::string error;
    if (!S().backend->front.Finish(error)) {
        PrintLine(stdout, {"stackway: renderer: ", error});
        return Fail(up, "The game could not start. Reload to try again.");
    }
    StartStep(StartLoop, up);
}

// The logo scene: the game's first objects.
void StartScenes(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    BootError failure;
    if (!StartBootedGame(*S().game, failure)) {
        PrintLine(stdout, {"stackway: ", failure.message});
        return Fail(up, "The game could not start. Reload to try again.");
    }
    StartStep(FinishRenderer, up);
}

// The component types the scenes are read with (StartGame would register them itself).
void RegisterTypes(void* arg) {
    RegisterGameComponents();
    StartStep(StartScenes, static_cast<StartUp*>(arg));
}

// The textures, and the font atlas the logo scene's text is laid out with.
void BeginTextures(void* arg) {
    S().backend->front.BeginTextures();
    StartStep(RegisterTypes, static_cast<StartUp*>(arg));
}

void BeginMeshes(void* arg) {
    S().backend->front.BeginMeshes();
    StartStep(BeginTextures, static_cast<StartUp*>(arg));
}

void StartServices(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    WebState& s = S();
    BootSettings settings;
    settings.err = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
    // The prefix tells trace lines from the rest of the console.
    settings.traceOut = [](const std::string& line) { sw_console_line(("trace " + line).c_str(), 0); };
    settings.temporaryStoreInMemory = true;
    settings.dataIsFolder = false;
    settings.startLater = true;
    BootError failure;
    s.announcer = std::make_unique<ScreenAnnouncer>(kAnnounceListener);
    s.game = Boot(*s.backend, up->start, settings, failure);
    if (!s.game) {
        PrintLine(stdout, {"stackway: ", failure.message});
        // A reload cannot mend a bad address: say what in it is wrong.
        const std::string shown = failure.exitCode == 2
                                      ? "The page address: " + AddressProblem(failure.message)
                                      : "The game could not start. Reload to try again.";
        return Fail(up, shown.c_str());
    }
    StartStep(BeginMeshes, up);
}

void BeginShaders(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    WebState& s = S();
    s.backend = std::make_unique<WebBackend>(s.options);
    gl::FrontEndOptions fo;
    fo.assetRoot = up->start.assets;
    fo.fontPath = s.options.fontPath;
    fo.askProgramsReady = s.parallelShaders;
    s.backend->front.BeginShaders(fo);
    StartStep(StartServices, up);
}

// A step of its own: the GPU's side makes the context while the page waits.
void CreateContext(void* arg) {
    auto* up = static_cast<StartUp*>(arg);
    WebState& s = S();
    // Sized before the context exists, its drawing buffer is made once, at the size the first frame draws.
    FitCanvas(s.options.canvas.c_str(), static_cast<float>(sw_device_pixel_ratio()));
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    attr.majorVersion = 1;
    attr.minorVersion = 0;
    // Off: multisampling made every frame several times dearer where GL is software, and a
    // phone's dense pixels hide the edges it smooths.
    attr.antialias = EM_FALSE;
    attr.alpha = EM_FALSE;
    // The renderer draws with WebGL 1 alone; turning every extension on asks the GPU side once each.
    attr.enableExtensionsByDefault = EM_FALSE;
    // Off: a kept buffer costs a copy per frame. A frame left undrawn still shows
    // the last one composited, and nothing here reads the canvas back.
    attr.preserveDrawingBuffer = EM_FALSE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(s.options.canvas.c_str(), &attr);
    if (ctx <= 0) {
        PrintLine(stdout, {"stackway: WebGL is not available in this browser"});
        return Fail(up, "This browser cannot show the game (no WebGL).");
    }
    emscripten_webgl_make_context_current(ctx);
    s.parallelShaders = emscripten_webgl_enable_extension(ctx, "KHR_parallel_shader_compile");
    StartStep(BeginShaders, up);
}

}  // namespace

int RunWeb(const WebOptions& options) {
    WebState& s = S();
    s.options = options;
    // As the log writes to stderr, one line at a time.
    Log::SetStderr(false);
    s.logLines = Log::onLine().Connect([](LogLevel level, const std::string& message) {
        sw_console_line(("[" + std::string(LogLevelName(level)) + "] " + message).c_str(), 1);
    });
    auto* up = new StartUp;
    StartOptions& start = up->start;
    std::string error;
    char* rawQuery = sw_query_lines();
    const std::string query = rawQuery ? rawQuery : "";
    std::free(rawQuery);
    if (!ParseStartOptions(QueryArgs(query), start, error)) {
        PrintLine(stdout, {"stackway: the page address: ", error, "; starting without it"});
        start = StartOptions{};
    }
    for (const auto& a : start.rest)
        PrintLine(stdout, {"stackway: the page address: \"", a, "\" is not a setting; ignored"});
    start.assets = "/assets";  // in the archive the page fetched
    if (!InstallAssets()) {
        Fail(up, "The game could not start. Reload to try again.");
        return 1;
    }
    Application::SetReduceMotion(sw_reduced_motion() != 0);
    StartStep(CreateContext, up);
    return 0;
}

}  // namespace sw
