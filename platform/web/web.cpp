// The web front end. Frame order per browser frame: Input::BeginFrame ran at
// the end of the previous frame, so the events that arrived since are in
// Input; then the shared frame body draws if the picture changed.
#include "platform/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>


#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "engine/render/render.h"
#include "platform/audio/openal_output.h"
#include "platform/gl/front_end.h"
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
        window.localStorage.setItem(k, (window.localStorage.getItem(k) || '') + UTF8ToString(line) + '\n');
    } catch (e) {}
});
EM_JS(void, sw_storage_persist, (), {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {});
});
EM_JS(void, sw_audio_resume, (), {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var k in AL.contexts) {
        var c = AL.contexts[k];
        if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
    }
});
EM_JS(void, sw_open_url, (const char* url), {
    window.open(UTF8ToString(url), '_blank', 'noopener');
});
EM_JS(double, sw_device_pixel_ratio, (), { return Math.min(window.devicePixelRatio || 1, 3); });
EM_JS(char*, sw_query_param, (const char* name), {
    var v = null;
    try { v = new URLSearchParams(window.location.search).get(UTF8ToString(name)); } catch (e) {}
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
EM_JS(void, sw_first_frame, (), { if (window.onStackwayFirstFrame) window.onStackwayFirstFrame(); });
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
    bool kept = sw_storage_set(aside.c_str(), text.c_str());
    if (kept)
        Log::Warning("Preferences localStorage[\"{0}\"] {1}; kept as \"{2}\", starting from defaults", key_, problem, aside);
    else
        Log::Warning("Preferences localStorage[\"{0}\"] {1}; could not keep a copy, starting from defaults", key_, problem);
    return out;
}

void LocalStoragePrefsBackend::Save(const std::map<std::string, PrefValue>& values) {
    const std::string text = EncodePrefsTable(values, "localStorage[\"" + key_ + "\"]");
    if (!sw_storage_set(key_.c_str(), text.c_str())) {
        Log::Error("Preferences localStorage[\"{0}\"] not saved: the browser refused the write (full or disabled)", key_);
        PreferenceStore::ReportFailure("localStorage[\"" + key_ + "\"]");
    }
}

std::string UrlQueryParam(const std::string& name) {
    char* raw = sw_query_param(name.c_str());
    if (!raw) return "";
    std::string v = raw;
    std::free(raw);
    return v;
}

namespace {

struct WebState {
    WebOptions options;
    gl::FrontEnd front;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<audio::OpenAlOutput> audio;
    double last = 0;
    bool first = true;
    bool resized = true;
    bool gestured = false;
    int width = 0, height = 0;
    float dpr = 1;
};

WebState& S() {
    static WebState s;
    return s;
}

void Gesture() {
    if (S().gestured) return;
    S().gestured = true;
    sw_audio_resume();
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
    return Key::None;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    Key k = KeyFor(e->code);
    if (k == Key::None) return EM_FALSE;
    Gesture();
    if (type == EMSCRIPTEN_EVENT_KEYUP) Input::ReleaseKey(k);
    else if (!e->repeat) gl::PressGameKey(k);
    return EM_TRUE;  // arrows and space must not scroll the page
}

Vec2 Pixels(double x, double y) { return {static_cast<float>(x) * S().dpr, static_cast<float>(y) * S().dpr}; }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    Gesture();
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        PointerEvent::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PointerEvent::Kind::Down
                                  : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerEvent::Kind::Move
                                                                       : PointerEvent::Kind::Up;
        Input::Pointer({kind, Pixels(t.targetX, t.targetY), static_cast<int>(t.identifier)});
    }
    return EM_TRUE;  // no scrolling, zooming or synthetic mouse events
}

bool mouseDown = false;
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    Vec2 p = Pixels(e->targetX, e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        Gesture();
        mouseDown = true;
        Input::Pointer({PointerEvent::Kind::Down, p, 0});
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && mouseDown) {
        Input::Pointer({PointerEvent::Kind::Move, p, 0});
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && mouseDown) {
        mouseDown = false;
        Input::Pointer({PointerEvent::Kind::Up, p, 0});
    }
    return EM_TRUE;
}

// Wheel and trackpad scrolling scroll the UI's lists, never the page.
EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
    // Lines or pages count as notches; pixels (trackpads) in notches of about 100.
    const double notches = e->deltaMode == DOM_DELTA_PIXEL ? e->deltaY / 100.0 : e->deltaY;
    Input::Wheel({Pixels(e->mouse.targetX, e->mouse.targetY), static_cast<float>(-notches)});
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    Application::NotifyPause(e->hidden != 0);
    Application::NotifyFocus(e->hidden == 0);
    return EM_FALSE;
}

void Tick() {
    WebState& s = S();
    s.dpr = static_cast<float>(sw_device_pixel_ratio());
    Screen::pixelRatio = s.dpr;
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(s.options.canvas.c_str(), &cssW, &cssH);
    int w = std::max(1, static_cast<int>(std::lround(cssW * s.dpr)));
    int h = std::max(1, static_cast<int>(std::lround(cssH * s.dpr)));
    if (w != s.width || h != s.height) {
        emscripten_set_canvas_element_size(s.options.canvas.c_str(), w, h);
        s.width = w;
        s.height = h;
        s.resized = true;
    }
    Input::recognizer().minDistance = 30.0f * s.dpr;
    double now = emscripten_get_now() / 1000.0;
    double dt = s.first ? 1.0 / 60 : std::min(now - s.last, 0.25);
    s.last = now;
    // No threads here: the SDKs report from this timer, before the frame that drains them.
    admediation::AdMediation::Pump();
    analytics::Analytics::Pump();
    bool drew = s.front.Frame(dt, w, h, s.first || s.resized);
    s.resized = false;
    if (drew && s.first) {
        s.first = false;
        std::printf("stackway: first frame %dx%d\n", w, h);
        sw_first_frame();
    }
    Input::BeginFrame();
}

}  // namespace

int RunWeb(const WebOptions& options, const std::function<void()>& buildGame) {
    WebState& s = S();
    s.options = options;
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    attr.majorVersion = 1;
    attr.minorVersion = 0;
    attr.antialias = EM_TRUE;
    attr.alpha = EM_FALSE;
    attr.preserveDrawingBuffer = EM_TRUE;  // frames are drawn on demand; screenshots read the last one
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(options.canvas.c_str(), &attr);
    if (ctx <= 0) {
        std::printf("stackway: WebGL is not available in this browser\n");
        return 1;
    }
    emscripten_webgl_make_context_current(ctx);
    gl::FrontEndOptions fo;
    fo.assetRoot = options.assetRoot;
    fo.fontPath = options.fontPath;
    std::string error;
    if (!s.front.Init(fo, error)) {
        std::printf("stackway: renderer: %s\n", error.c_str());
        return 1;
    }
    sw_storage_persist();
    PreferenceStore::SetBackend(std::make_shared<LocalStoragePrefsBackend>(options.storageKey));
    s.audio = std::make_shared<audio::OpenAlOutput>();
    if (s.audio->Open(error)) AudioOutput::Install(s.audio);
    else std::printf("stackway: %s; playing without sound\n", error.c_str());
    // A browser opens no store application: a store link opens its page on the web.
    Application::SetUrlOpener([](const std::string& url) { sw_open_url(Application::WebAddressOf(url).c_str()); });
    std::string adsError;
    auto ads = admediation::ParseAdsSpec(options.ads, adsError);
    if (!ads) std::printf("stackway: %s; using the default ad network\n", adsError.c_str());
    admediation::AdMediation::Configure(ads.value_or(admediation::NetworkSettings{}),
                                        {admediation::Delivery::MainLoop, admediation::ClockKind::Real, 0, false});
    analytics::Settings analyticsSettings;
    analyticsSettings.mainLoop = true;
    analytics::Analytics::Configure(analyticsSettings);
    analytics::Analytics::SetSink([key = options.analyticsKey](const std::string& line) {
        sw_storage_append_line(key.c_str(), line.c_str());
    });

    const char* canvas = options.canvas.c_str();
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnMouse);
    emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, OnWheel);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);

    if (!Engine::HasCurrent()) s.engine = std::make_unique<Engine>();
    buildGame();
    Input::BeginFrame();
    s.last = emscripten_get_now() / 1000.0;
    // The browser calls Tick once per display frame; drawing is skipped when nothing changed.
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}

}  // namespace sw
