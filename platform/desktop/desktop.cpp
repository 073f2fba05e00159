// The desktop backend. Loop, per iteration: while nothing moves, wait for
// events (at most FrameStep::IdleSeconds); then the shared FrameStep, whose PollInput
// runs the GLFW callbacks that fill Input and whose Present draws and swaps.
// The game's clocks advance by real time on every wake-up.
#include "platform/desktop/desktop.h"

#include <GLFW/glfw3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/resources/resources.h"
#include "engine/ui/image_pixels.h"
#include "engine/ui/ui.h"
#include "platform/audio/openal_output.h"
#include "platform/backend/backend.h"
#include "platform/desktop/window_icons.h"
#include "platform/gl/front_end.h"
#include "platform/gl/renderer.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"
#include "stb_image_write.h"

// Runs the game in a GLFW window. RunDesktop opens the window, makes its context current, installs
// the callbacks, boots the game on a DesktopBackend and hands over to RunLoop, which steps, swaps
// and waits until the game quits. The callbacks and the backend meet in the one WindowState:
// PollInput writes the scale that CursorPixels reads, OnRefresh asks RunLoop for a redraw, and
// focus and iconify together decide the pause. The backend and the game must be gone before the
// window is destroyed.
extern char** environ;

namespace sw {

// Looks for a known software rasterizer's name anywhere in the renderer string, so "llvmpipe
// (LLVM, 256 bits)" gives false. An empty string gives false too: an unknown renderer keeps the
// single-sampled window.
bool MultisamplesCheaply(const std::string& renderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "lavapipe", "SwiftShader", "Software Rasterizer"})
        if (renderer.find(soft) != std::string::npos) return false;
    return !renderer.empty();
}

namespace {

struct WindowState {
    // True from a left press to its release; OnCursor reports moves only in between.
    bool dragging = false;
    // Starts true so that the first step is forced to present.
    bool exposed = true;
    // Focused until told otherwise, so a window that has had no focus event yet does not count as
    // away.
    bool focused = true, iconified = false;
    float scaleX = 1, scaleY = 1;    // framebuffer pixels per screen coordinate
    int windowed[4] = {0, 0, 0, 0};  // x, y, width, height to return to from fullscreen
};

// A function-level static, because GLFW's callbacks are plain function pointers and cannot capture
// anything. It serves one window at a time.
WindowState& State() {
    static WindowState s;
    return s;
}

// Keys not listed give Key::None, which OnKey drops. A new game key needs its case here.
Key KeyFor(int key) {
    switch (key) {
        case GLFW_KEY_UP:
            return Key::Up;
        case GLFW_KEY_DOWN:
            return Key::Down;
        case GLFW_KEY_LEFT:
            return Key::Left;
        case GLFW_KEY_RIGHT:
            return Key::Right;
        case GLFW_KEY_W:
            return Key::W;
        case GLFW_KEY_A:
            return Key::A;
        case GLFW_KEY_S:
            return Key::S;
        case GLFW_KEY_D:
            return Key::D;
        case GLFW_KEY_SPACE:
            return Key::Space;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            return Key::Enter;
        case GLFW_KEY_ESCAPE:
            return Key::Escape;
        case GLFW_KEY_R:
            return Key::R;
        case GLFW_KEY_M:
            return Key::M;
        case GLFW_KEY_TAB:
            return Key::Tab;
        default:
            return Key::None;
    }
}

void ToggleFullscreen(GLFWwindow* w) {
    int* r = State().windowed;
    // A window has a monitor only while it is fullscreen, so this is the way back, to the
    // rectangle saved when it went fullscreen.
    if (glfwGetWindowMonitor(w)) {
        glfwSetWindowMonitor(w, nullptr, r[0], r[1], r[2], r[3], GLFW_DONT_CARE);
        Log::Info("window: {0}x{1}", r[2], r[3]);
        return;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    // With no monitor or mode the window stays as it is, and the saved rectangle is not touched.
    if (!mode) return;
    // Saved before the switch; afterwards GLFW would report the fullscreen rectangle and the way
    // back would be lost.
    glfwGetWindowPos(w, &r[0], &r[1]);
    glfwGetWindowSize(w, &r[2], &r[3]);
    glfwSetWindowMonitor(w, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    Log::Info("window: fullscreen {0}x{1}", mode->width, mode->height);
}

void OnKey(GLFWwindow* w, int key, int, int action, int mods) {
    // F11 and Alt+Enter are the desktop's fullscreen keys; the game never sees them.
    if (key == GLFW_KEY_F11 ||
        ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && (mods & GLFW_MOD_ALT))) {
        // Only the press toggles, or holding the key would flip the window back and forth; repeats
        // and releases are swallowed with it.
        if (action == GLFW_PRESS) ToggleFullscreen(w);
        return;
    }
    Key k = KeyFor(key);
    // Auto-repeat is dropped, so a held key is one press and one release.
    if (k == Key::None || action == GLFW_REPEAT) return;
    if (action == GLFW_RELEASE) {
        Input::ReleaseKey(k);
        return;
    }
    gl::PressGameKey(k);
}

// GLFW gives the cursor in screen coordinates, while the surface is measured in framebuffer
// pixels. At a scale of 2, the cursor at (100, 50) becomes (200, 100).
Vec2 CursorPixels(GLFWwindow* w) {
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    return {static_cast<float>(x) * State().scaleX, static_cast<float>(y) * State().scaleY};
}

// Only the left button acts as the pointer, always with id 0. An Up is sent only after a Down, so
// a release whose press this window never saw is ignored.
void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    WindowState& s = State();
    if (action == GLFW_PRESS) {
        s.dragging = true;
        Input::Pointer({PointerEvent::Kind::Down, CursorPixels(w), 0});
    } else if (action == GLFW_RELEASE && s.dragging) {
        s.dragging = false;
        Input::Pointer({PointerEvent::Kind::Up, CursorPixels(w), 0});
    }
}

// The position is read again through CursorPixels, so Down, Move and Up share one conversion.
// Hovering without the button sends nothing.
void OnCursor(GLFWwindow* w, double, double) {
    if (State().dragging) Input::Pointer({PointerEvent::Kind::Move, CursorPixels(w), 0});
}

// Only the vertical offset is passed on; sideways scrolling is ignored.
void OnScroll(GLFWwindow* w, double, double dy) {
    Input::Wheel({CursorPixels(w), static_cast<float>(dy)});
}

// Away while iconified or unfocused: the game stands still until the player is back.
void UpdatePause(const char* why) {
    const WindowState& s = State();
    // Both conditions must clear: a window restored but not yet focused stays paused.
    SetAppPaused(s.iconified || !s.focused, why);
}
// The flag is stored before UpdatePause, which decides from the stored state and not from this
// argument.
void OnFocus(GLFWwindow*, int focused) {
    Application::NotifyFocus(focused == GLFW_TRUE);
    State().focused = focused == GLFW_TRUE;
    UpdatePause(focused ? "window focused" : "window unfocused");
}
void OnIconify(GLFWwindow*, int iconified) {
    State().iconified = iconified == GLFW_TRUE;
    UpdatePause(iconified ? "window iconified" : "window restored");
}
// The system wants the contents drawn again. FrameStep would skip a frame whose hash has not
// changed, so RunLoop turns this flag into `force`.
void OnRefresh(GLFWwindow*) {
    State().exposed = true;
}

// xdg-open without a shell: the URL is one argument, never parsed (Boot lets
// only web links and the store link through).
void SpawnOpener(const std::string& url) {
    pid_t pid = 0;
    // The null ends the argument list. posix_spawnp wants non-const pointers, hence the cast
    // below.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        // The child has to be waited for or it stays a zombie, and waiting here would hold up the
        // frame. The thread takes a copy of pid because this function returns first.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    } else {
        std::fprintf(stderr, "stackway: cannot open %s (xdg-open missing)\n", url.c_str());
    }
}

// Follows the link to the running program and cuts the file name: /opt/game/bin/stackway gives
// /opt/game/bin. If the link cannot be read, the working folder stands in.
std::string ExeDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length has to come from its result.
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/'));
}

// Accepts 0 to 1000000 and leaves `out` alone on failure. The upper limit also catches overflow,
// as strtol then returns the largest long.
bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// The window's icons as pixels.
struct Icons {
    // Only the first `count` entries hold a decoded icon.
    std::vector<uint8_t> pixels[2];
    int width[2] = {}, height[2] = {};
    int count = 0;
};

// An icon that fails to decode does not raise the count, so the next one reuses its slot and the
// good ones stay together. kWindowIcons may hold no more entries than the two slots of Icons.
Icons DecodeIcons() {
    Icons icons;
    for (const PngBytes& icon : kWindowIcons) {
        const int n = icons.count;
        std::string error;
        if (DecodeImage({reinterpret_cast<const char*>(icon.data), icon.size}, icons.pixels[n],
                        icons.width[n], icons.height[n], error))
            ++icons.count;
    }
    return icons;
}

// After the first frame: decoding them sooner only delays it (a thread doing it
// beside the driver's loading slowed that more than it saved).
void SetIcon(GLFWwindow* window, Icons& icons) {
    // These only point into `icons`, which has to live until GLFW has copied the pixels during the
    // call below.
    GLFWimage images[2];
    for (int i = 0; i < icons.count; ++i)
        images[i] = {icons.width[i], icons.height[i], icons.pixels[i].data()};
    if (icons.count > 0) glfwSetWindowIcon(window, icons.count, images);
}

// Returns the window with no context current, or null when no attempt worked. glfwInit must have
// succeeded before.
GLFWwindow* OpenWindow(const DesktopOptions& options) {
    // Without a monitor these values stay, and FitWindow reads a work area of 0 as no limit.
    float scale = 1;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorContentScale(monitor, &scale, &scale);
        glfwGetMonitorWorkarea(monitor, &wx, &wy, &ww, &wh);
    }
    const WindowSize size = FitWindow(options.width, options.height, scale, ww, wh);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Stackway");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "stackway");
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // Window hints persist between calls, so each attempt sets what differs and then calls this.
    auto create = [&] {
        return glfwCreateWindow(size.width, size.height, options.title.c_str(), nullptr, nullptr);
    };
    // Unless asked, the window first opens hidden and single-sampled, which is
    // what a software rasterizer keeps (4x costs Mesa's about 90 ms here); on a
    // GPU it is opened again with 4 samples before anything shows.
    const bool choose = options.samples < 0;
    glfwWindowHint(GLFW_SAMPLES, choose ? 0 : options.samples);
    glfwWindowHint(GLFW_VISIBLE, choose ? GLFW_FALSE : GLFW_TRUE);
    GLFWwindow* window = create();
    // The driver may refuse the number of samples asked for; a window without multisampling is
    // better than none.
    if (!window && !choose && options.samples > 0) {
        glfwWindowHint(GLFW_SAMPLES, 0);
        window = create();
    }
    if (window && choose) {
        // glGetString answers only for a current context, so the hidden window's is bound just for
        // this question.
        glfwMakeContextCurrent(window);
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const bool cheap = MultisamplesCheaply(renderer ? renderer : "");
        // Released before the window may be destroyed; RunDesktop binds the context of whichever
        // window is kept.
        glfwMakeContextCurrent(nullptr);
        glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
        glfwWindowHint(GLFW_SAMPLES, 4);
        // The second window is made before the first is destroyed, so if it fails the hidden one
        // is still there to be shown.
        if (GLFWwindow* multisampled = cheap ? create() : nullptr) {
            glfwDestroyWindow(window);
            window = multisampled;
        } else {
            glfwShowWindow(window);
        }
    }
    if (!window) {
        // No GLES through EGL: a desktop GL 2.1 context runs the same shaders.
        glfwDefaultWindowHints();
        // The reset also dropped the sample count and the X11 names, so this window opens with
        // GLFW's defaults for them.
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        window = glfwCreateWindow(size.width, size.height, options.title.c_str(), nullptr, nullptr);
    }
    if (window)
        glfwSetWindowSizeLimits(window, kMinWindowWidth, kMinWindowHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    return window;
}

class DesktopBackend : public Backend {
public:
    DesktopBackend(GLFWwindow* window, const DesktopOptions& options) : window_(window), options_(options) {}
    const char* Name() const override { return "desktop"; }
    // Both arguments are ignored: the store is the --prefs file, or else the default path.
    std::shared_ptr<PrefsBackend> OpenStorage(const std::string&, bool) override {
        return std::make_shared<FilePrefsBackend>(options_.prefsPath.empty() ? FilePrefsBackend::DefaultPath()
                                                                             : options_.prefsPath);
    }
    // Null means silence, either because --mute asked for it or because no output could be opened;
    // the run goes on in both cases.
    std::shared_ptr<AudioOutput> OpenAudio() override {
        if (options_.mute) return nullptr;
        auto out = std::make_shared<audio::OpenAlOutput>();
        std::string error;
        if (out->Open(error)) return out;
        std::fprintf(stderr, "stackway: %s; playing without sound\n", error.c_str());
        return nullptr;
    }
    // No store application here: a store link opens its page on the web.
    void OpenUrl(const std::string& url) override { SpawnOpener(Application::WebAddressOf(url)); }
    // Ads report from the SDK's thread in real time; the player closes them.
    rules::SearchSettings BoardSearch() const override {
        rules::SearchSettings s;
        s.mode = rules::SearchSettings::Mode::Thread;
        return s;
    }
    void ConfigureSdks(const sw::admediation::NetworkSettings& network, uint64_t) override {
        sw::admediation::AdMediation::Configure(
            network, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Real, 0, false});
        sw::analytics::Settings settings;
        settings.eventsFile = UserDataDir() + "/analytics.jsonl";
        sw::analytics::Analytics::Configure(settings);
    }
    // The callbacks run inside glfwPollEvents, before the sizes are measured, so they use the
    // scale of the previous call. A closed window returns false, which FrameStep::Advance turns
    // into Application::Quit.
    bool PollInput() override {
        glfwPollEvents();
        PollGamepad();
        int ww = 0, wh = 0;
        glfwGetFramebufferSize(window_, &surface_.width, &surface_.height);
        glfwGetWindowSize(window_, &ww, &wh);
        // A 1080x1920 framebuffer behind a 540x960 window gives 2. A window size of 0 gives 1
        // instead of a division by zero.
        State().scaleX = ww > 0 ? static_cast<float>(surface_.width) / static_cast<float>(ww) : 1.0f;
        State().scaleY = wh > 0 ? static_cast<float>(surface_.height) / static_cast<float>(wh) : 1.0f;
        // Screen coordinates are the desktop's density-independent unit (GLFW scales the
        // window to the monitor), so the ratio is framebuffer pixels per coordinate.
        surface_.pixelRatio = State().scaleY;
        return !glfwWindowShouldClose(window_);
    }
    // The first joystick GLFW knows a gamepad mapping for.
    bool GamepadPresent() const {
        // RunLoop asks this before an idle wait, because a gamepad cannot end that wait with an
        // event.
        for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid)
            if (glfwJoystickIsGamepad(jid)) return true;
        return false;
    }
    void PollGamepad() {
        GLFWgamepadstate st;
        gl::GamepadState pad;
        for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
            // Goes on to the next joystick when this one has no mapping or cannot be read; the
            // first that answers is the only one used.
            if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &st)) continue;
            pad.up = st.buttons[GLFW_GAMEPAD_BUTTON_DPAD_UP];
            pad.down = st.buttons[GLFW_GAMEPAD_BUTTON_DPAD_DOWN];
            pad.left = st.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT];
            pad.right = st.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT];
            pad.a = st.buttons[GLFW_GAMEPAD_BUTTON_A];
            pad.b = st.buttons[GLFW_GAMEPAD_BUTTON_B];
            pad.y = st.buttons[GLFW_GAMEPAD_BUTTON_Y];
            pad.stickX = st.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
            pad.stickY = st.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
            break;
        }
        // Fed even when no gamepad answered, then with a default state, so one unplugged with a
        // button down does not leave that as the last thing seen.
        gamepad_.Feed(pad);
    }
    double FrameDelta() override { return clock_.Tick(glfwGetTime()); }
    Surface surface() const override { return surface_; }
    // Draws without swapping. RunLoop sees the flag and swaps later, after a screenshot has had
    // its chance to read the buffer.
    void Present(const gl::FrameData& frame, const Surface& s, double dt) override {
        front.Present(frame, s.width, s.height, dt);
        presentedThisFrame = true;
    }
    // Only marks the window to close; the loop itself ends on Application::quitRequested.
    void Quit() override { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

    gl::FrontEnd front;
    bool presentedThisFrame = false;

private:
    gl::GamepadKeys gamepad_;
    GLFWwindow* window_;
    // A reference, so the options must outlive the backend; RunDesktop's caller holds them for the
    // whole run.
    const DesktopOptions& options_;
    Surface surface_;
    FrameClock clock_;
};

// RunDesktop reads this file ahead and RunLoop hands its path to the renderer, so both have to get
// it from here.
std::string FontPath(const DesktopOptions& options) {
    return options.fontPath.empty() ? gl::FindFont(ExeDir()) : options.fontPath;
}

// Needs the window's context current and the game booted. The result is the process's exit code.
int RunLoop(GLFWwindow* window, DesktopBackend& backend, const DesktopOptions& options,
            std::chrono::steady_clock::time_point started, std::shared_future<gl::FontRead> fontRead) {
    std::string error;
    gl::FrontEndOptions fo;
    fo.assetRoot = Resources::Root();
    fo.fontPath = FontPath(options);
    // Holds nothing when the font is a baked .sdf, which RunDesktop does not read ahead.
    fo.fontRead = std::move(fontRead);
    // Beside the preferences: a throwaway store (--level alone) keeps none.
    fo.programCachePath = UserDataDir() + "/gl-programs.bin";
    fo.procAddress = glfwGetProcAddress;
    // Pairs with FinishPrograms below, which completes the programs once the first frame is on
    // screen.
    fo.deferPrograms = true;
    if (!backend.front.Init(fo, error)) {
        std::fprintf(stderr, "stackway: renderer: %s\n", error.c_str());
        return kExitRendererFailed;
    }
    FrameStep step(backend);
    const bool screenshotMode = !options.screenshotPath.empty();
    // 0 means no limit. For a screenshot, ParseDesktopArgs has already put in 60 if no number was
    // given.
    const int64_t maxFrames = options.start.frames.value_or(0);
    bool first = true;
    double workSeconds = 0;  // frame body and swap of drawn frames, without the waits
    int64_t drawnFrames = 0;
    int mostDrawCalls = 0, lastDrawCalls = 0;
    // A run of a set number of frames ends with its figures, screenshot or not.
    auto report = [&] {
        // Also guards the division below. As an example, 0.6 s of work over 60 drawn frames prints
        // 10.00 ms.
        if (drawnFrames == 0 || maxFrames <= 0) return;
        std::fprintf(stderr, "stackway: %lld frames drawn, %.2f ms per frame\n",
                     static_cast<long long>(drawnFrames),
                     workSeconds * 1000.0 / static_cast<double>(drawnFrames));
        std::fprintf(stderr, "stackway: draw calls per frame: %d in the last, %d at most\n", lastDrawCalls,
                     mostDrawCalls);
    };
    while (!Application::quitRequested()) {
        // A gamepad sends no events: with one plugged in, idle waits stay short enough to poll it.
        if (!first && !screenshotMode && !step.WantsFrames())
            glfwWaitEventsTimeout(backend.GamepadPresent() ? std::min(step.IdleSeconds(), 1.0 / 30)
                                                           : step.IdleSeconds());
        // Taken after the idle wait, so neither the work figure nor the frame pacing below counts
        // it.
        const double begin = glfwGetTime();
        backend.presentedThisFrame = false;
        // A screenshot run presents on each step, even with nothing changed, so the buffer holds
        // the current frame when it is read back.
        step.Run(first || screenshotMode || State().exposed);
        State().exposed = false;
        const bool drew = backend.presentedThisFrame;
        if (drew) {
            lastDrawCalls = backend.front.renderer().drawCalls();
            mostDrawCalls = std::max(mostDrawCalls, lastDrawCalls);
        }
        // Before the swap, since the back buffer's contents are undefined after it.
        if (screenshotMode && step.frames() >= maxFrames) {
            report();
            const Surface s = backend.surface();
            auto px = backend.front.renderer().ReadPixels(s.width, s.height);
            if (!stbi_write_png(options.screenshotPath.c_str(), s.width, s.height, 4, px.data(),
                                s.width * 4)) {
                std::fprintf(stderr, "stackway: --screenshot %s: cannot write the file\n",
                             options.screenshotPath.c_str());
                return 1;
            }
            std::fprintf(stderr, "stackway: wrote %s after %lld frames\n", options.screenshotPath.c_str(),
                         static_cast<long long>(step.frames()));
            return 0;
        }
        if (drew) {
            glfwSwapBuffers(window);
            // Only drawn frames add time, so steps that presented nothing do not pull the average
            // down.
            workSeconds += glfwGetTime() - begin;
            ++drawnFrames;
        }
        // Once the first frame is on screen, the moment the bare window's benchmark takes too.
        if (drew && first) {
            const Surface s = backend.surface();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "stackway: first frame %dx%d after %.0f ms (%s)\n", s.width, s.height, ms,
                         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        }
        if (drew && first) {
            if (!backend.front.renderer().FinishPrograms(error)) {
                std::fprintf(stderr, "stackway: renderer: %s\n", error.c_str());
                return kExitRendererFailed;
            }
            backend.front.renderer().KeepPrograms();
            // The pixels are needed only until SetIcon returns, so they are freed at the end of
            // this block.
            Icons icons = DecodeIcons();
            SetIcon(window, icons);
        }
        // Stays true until something was really drawn; until then the loop does not wait and keeps
        // forcing.
        if (drew) first = false;
        // Counts steps, including those that drew nothing, so a still scene also reaches its
        // limit.
        if (maxFrames > 0 && step.frames() >= maxFrames) break;
        // Without vsync (Xvfb), keep to about 60 frames a second.
        const double spent = glfwGetTime() - begin;
        // Sleeps for what is left of 1/60 s: after 4 ms of work, about 12.7 ms. When no frames are
        // wanted, the wait at the top of the loop sets the pace instead.
        if (step.WantsFrames() && spent < 1.0 / 60)
            std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60 - spent));
    }
    report();
    return 0;
}

}  // namespace

// Scales the size to the monitor, shrinks it to 90 % of the work area and then grows it to the
// minimum, with one factor for both sides each time so the shape is kept. 540x960 at scale 1 on a
// 1366x768 area shrinks by 691.2 / 960 = 0.72 to 389x691.
WindowSize FitWindow(int width, int height, float scale, int workWidth, int workHeight) {
    double w = width * static_cast<double>(scale), h = height * static_cast<double>(scale);
    const double shrink = std::min(
        {1.0, workWidth > 0 ? 0.9 * workWidth / w : 1.0, workHeight > 0 ? 0.9 * workHeight / h : 1.0});
    w *= shrink;
    h *= shrink;
    // Last, so the minimum wins over the 90 %. With a work height of 500 the size is first
    // 253x450, then grows back to 270x480.
    const double grow = std::max({1.0, kMinWindowWidth / w, kMinWindowHeight / h});
    return {static_cast<int>(std::lround(w * grow)), static_cast<int>(std::lround(h * grow))};
}

// The shared flags' lines come from SharedUsage; a flag added to ParseDesktopArgs needs its line
// here.
std::string DesktopUsage(const std::string& program) {
    return "usage: " + program +
           " [options]            the game in a window\n"
           "       " +
           program + " --headless --help  the game without a window\n" + SharedUsage() +
           "  --prefs FILE       the preference store file itself\n"
           "  --size WxH         window size in screen coordinates (default 540x960, within 90 % of the "
           "screen;\n"
           "                     at least 270x480); F11 or Alt+Enter toggles fullscreen\n"
           "  --screenshot FILE  write a PNG after --frames frames (default 60), then quit\n"
           "  --font FILE        TrueType font for the board's labels\n"
           "  --mute             no sound\n"
           "  --msaa N           multisampling (0 to 16; default 4 on a GPU, 0 on a software rasterizer)\n";
}

// Reads in two passes: ParseStartOptions takes the shared flags, and the loop goes through what it
// left in `rest`. No other reader follows, so an unknown argument is an error here.
bool ParseDesktopArgs(const std::vector<std::string>& args, DesktopOptions& o, std::string& error) {
    if (!ParseStartOptions(args, o.start, error)) return false;
    const auto& rest = o.start.rest;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        std::string v;
        if (a == "--screenshot" || a == "--prefs" || a == "--font" || a == "--size" || a == "--msaa") {
            // Moves `i` onto the value, which the loop then steps over.
            if (!TakeValue(rest, i, v, error)) return false;
            if (v.empty()) {
                error = a + " needs a value, got \"\"";
                return false;
            }
        }
        if (a == "--screenshot") {
            o.screenshotPath = v;
        } else if (a == "--prefs") {
            o.prefsPath = v;
        } else if (a == "--font") {
            o.fontPath = v;
        } else if (a == "--size") {
            // Splits at the first "x", and both halves must be whole numbers: "540x960" passes,
            // while "540x960x2" fails on "960x2".
            size_t x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
                !ParseInt(v.substr(x + 1), o.height) || o.width < kMinWindowWidth ||
                o.height < kMinWindowHeight) {
                error = "--size needs WIDTHxHEIGHT of at least " + std::to_string(kMinWindowWidth) + "x" +
                        std::to_string(kMinWindowHeight) + ", got \"" + v + "\"";
                return false;
            }
        } else if (a == "--msaa") {
            // A negative count is refused because OpenWindow reads one as "not given" and then
            // chooses by renderer. An explicit 0 skips that choice.
            if (!ParseInt(v, o.samples) || o.samples < 0 || o.samples > 16) {
                error = "--msaa needs a number of samples from 0 to 16, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--mute") {
            o.mute = true;
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
    }
    // Only after the loop, which reads this same vector through `rest`.
    o.start.rest.clear();
    if (!o.screenshotPath.empty() && !o.start.frames) o.start.frames = 60;
    return true;
}

int RunDesktop(const DesktopOptions& options) {
    Services services;  // the run's own, outliving the window and the game
    // Taken this early so that the first-frame figure covers opening the window and booting the
    // game.
    auto started = std::chrono::steady_clock::now();
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    // A TrueType file is baked meanwhile, which costs more than the game's own start; the
    // baked atlas is read in well under a millisecond, less than a thread beside the
    // driver's loading costs that.
    std::shared_future<gl::FontRead> fontRead;
    const std::string font = FontPath(options);
    if (hasDisplay && !(font.size() > 4 && font.compare(font.size() - 4, 4, ".sdf") == 0))
        fontRead = gl::ReadFontMeanwhile(font);
    // Without a display glfwInit is not even tried, and no font reading has been started.
    if (!hasDisplay || !glfwInit()) {
        std::fprintf(stderr,
                     "stackway: no display to open a window on.\n"
                     "  Play in a browser:   scripts/play --web   (then open the printed address)\n"
                     "  Run without window:  scripts/play --headless --frames 600 --trace -\n");
        return kExitNoDisplay;
    }
    GLFWwindow* window = OpenWindow(options);
    if (!window) {
        // The text belongs to GLFW and is valid only until glfwTerminate, so it is printed first.
        const char* desc = nullptr;
        glfwGetError(&desc);
        std::fprintf(stderr, "stackway: cannot create an OpenGL ES 2 or OpenGL 2.1 window: %s\n",
                     desc ? desc : "unknown error");
        glfwTerminate();
        return kExitRendererFailed;
    }
    // The swap interval applies to the current context, and the renderer's setup in RunLoop needs
    // one as well.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetKeyCallback(window, OnKey);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetScrollCallback(window, OnScroll);
    glfwSetWindowFocusCallback(window, OnFocus);
    glfwSetWindowIconifyCallback(window, OnIconify);
    glfwSetWindowRefreshCallback(window, OnRefresh);

    int exitCode = 0;
    {
        // The block ends the game first, then the backend with its front end, while the window and
        // its context still exist.
        DesktopBackend backend(window, options);
        BootSettings settings;
        settings.exeDir = ExeDir();
        BootError failure;
        auto game = Boot(backend, options.start, settings, failure);
        if (!game) {
            std::fprintf(stderr, "stackway: %s\n", failure.message.c_str());
            // Boot chooses the exit code; the window is still closed in the normal way below.
            exitCode = failure.exitCode;
        } else {
            exitCode = RunLoop(window, backend, options, started, std::move(fontRead));
        }
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return exitCode;
}

}  // namespace sw
