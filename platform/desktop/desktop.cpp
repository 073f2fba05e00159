// The desktop front end. Loop, per iteration:
//   Input::BeginFrame, then GLFW events (callbacks fill Input), then the shared
//   frame body (Engine::Frame, scene read, draw when changed), then swap.
// While nothing moves the loop waits for events with a short timeout instead of
// drawing; the game's clocks still advance by real time on every wake-up.
#include "platform/desktop/desktop.h"

#include <GLFW/glfw3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "engine/prefs/preference_store.h"
#include "platform/audio/openal_output.h"
#include "platform/gl/front_end.h"
#include "sdk/admediation/admediation.h"
#include "sdk/analytics/analytics.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "stb_image_write.h"

extern char** environ;

namespace sw {
namespace {

struct WindowState {
    bool dragging = false;
    bool exposed = true;
    float scaleX = 1, scaleY = 1;  // framebuffer pixels per screen coordinate
};

WindowState& State() {
    static WindowState s;
    return s;
}

Key KeyFor(int key) {
    switch (key) {
        case GLFW_KEY_UP: return Key::Up;
        case GLFW_KEY_DOWN: return Key::Down;
        case GLFW_KEY_LEFT: return Key::Left;
        case GLFW_KEY_RIGHT: return Key::Right;
        case GLFW_KEY_W: return Key::W;
        case GLFW_KEY_A: return Key::A;
        case GLFW_KEY_S: return Key::S;
        case GLFW_KEY_D: return Key::D;
        case GLFW_KEY_SPACE: return Key::Space;
        case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
        case GLFW_KEY_ESCAPE: return Key::Escape;
        case GLFW_KEY_R: return Key::R;
        case GLFW_KEY_M: return Key::M;
        default: return Key::None;
    }
}

void OnKey(GLFWwindow*, int key, int, int action, int) {
    Key k = KeyFor(key);
    if (k == Key::None || action == GLFW_REPEAT) return;
    if (action == GLFW_RELEASE) {
        Input::ReleaseKey(k);
        return;
    }
    gl::PressGameKey(k);
}

Vec2 CursorPixels(GLFWwindow* w) {
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    return {static_cast<float>(x) * State().scaleX, static_cast<float>(y) * State().scaleY};
}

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

void OnCursor(GLFWwindow* w, double, double) {
    if (State().dragging) Input::Pointer({PointerEvent::Kind::Move, CursorPixels(w), 0});
}

void OnScroll(GLFWwindow* w, double, double dy) { Input::Wheel({CursorPixels(w), static_cast<float>(dy)}); }

void OnFocus(GLFWwindow*, int focused) { Application::NotifyFocus(focused == GLFW_TRUE); }
void OnIconify(GLFWwindow*, int iconified) { Application::NotifyPause(iconified == GLFW_TRUE); }
void OnRefresh(GLFWwindow*) { State().exposed = true; }

// xdg-open without a shell: the URL is one argument, never parsed. Only web
// links go out, so a bad link can neither open a local file nor pass an option.
void OpenUrl(const std::string& storeOrWebUrl) {
    // No store application here: a store link opens its page on the web.
    const std::string url = Application::WebAddressOf(storeOrWebUrl);
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "stackway: not opening \"%s\": only http and https links are opened\n", url.c_str());
        return;
    }
    pid_t pid = 0;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    } else {
        std::fprintf(stderr, "stackway: cannot open %s (xdg-open missing)\n", url.c_str());
    }
}

std::string ExeDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/'));
}

bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::string DesktopUsage(const std::string& program) {
    return "usage: " + program +
           " [options]            the game in a window\n"
           "       " + program + " --headless --help  the game without a window\n"
           "  --assets DIR       asset root (default: assets)\n"
           "  --data DIR         folder for the preference store (created when missing)\n"
           "  --prefs FILE       the preference store file itself\n"
           "  --level N          start at level N\n"
           "  --trace FILE       JSON-lines trace of what happens; - for stdout\n"
           "  --size WxH         window size in screen coordinates (default 540x960)\n"
           "  --frames N         quit after N frames\n"
           "  --screenshot FILE  write a PNG after --frames frames (default 60), then quit\n"
           "  --font FILE        TrueType font for the board's labels\n"
           "  --ads SETTINGS         the simulated ad network: off, or fill=0.9,latency=1.5,fail=0.02,...\n"
           "                     (see stackway --headless --help)\n"
           "  --mute             no sound\n"
           "  --help             this text\n";
}

bool ParseDesktopArgs(int argc, char** argv, DesktopOptions& o, std::vector<std::string>& rest, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + ": missing value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--screenshot") {
            if (!value(o.screenshotPath)) return false;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!ParseInt(v, o.frames) || o.frames < 1) {
                error = "--frames: expected a whole number of at least 1, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) || !ParseInt(v.substr(x + 1), o.height) ||
                o.width < 64 || o.height < 64) {
                error = "--size: expected WIDTHxHEIGHT of at least 64x64, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--assets") {
            if (!value(o.assetRoot)) return false;
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return false;
        } else if (a == "--font") {
            if (!value(o.fontPath)) return false;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return false;
            if (o.dataDir.empty()) {
                error = "--data: expected a folder, got an empty value";
                return false;
            }
        } else if (a == "--trace") {
            if (!value(o.tracePath)) return false;
            if (o.tracePath.empty()) {
                error = "--trace: expected a file or -, got an empty value";
                return false;
            }
        } else if (a == "--level") {
            if (!value(v)) return false;
            int level = 0;
            if (!ParseInt(v, level)) {
                error = "--level: expected a level number of 0 or more, got \"" + v + "\"";
                return false;
            }
            o.level = level;
        } else if (a == "--ads") {
            if (!value(o.ads)) return false;
            std::string adsError;
            if (!admediation::ParseAdsSpec(o.ads, adsError)) {
                error = adsError;
                return false;
            }
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            rest.push_back(a);
        }
    }
    if (!o.screenshotPath.empty() && o.frames == 0) o.frames = 60;
    return true;
}

int RunDesktop(const DesktopOptions& options, const std::function<void()>& buildGame) {
    auto started = std::chrono::steady_clock::now();
    if (!options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.dataDir, ec);
        if (!std::filesystem::is_directory(options.dataDir, ec)) {
            std::fprintf(stderr, "stackway: --data: cannot create or use the folder \"%s\"\n", options.dataDir.c_str());
            return 2;
        }
        SetUserDataDir(options.dataDir);
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    if (!hasDisplay || !glfwInit()) {
        std::fprintf(stderr,
                     "stackway: no display to open a window on.\n"
                     "  Play in a browser:   scripts/play --web   (then open the printed address)\n"
                     "  Run without window:  scripts/play --headless --frames 600 --trace -\n");
        return kExitNoDisplay;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 4);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (!window) {
        glfwWindowHint(GLFW_SAMPLES, 0);
        window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    }
    if (!window) {
        // No GLES through EGL: a desktop GL 2.1 context runs the same shaders.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
        window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    }
    if (!window) {
        const char* desc = nullptr;
        glfwGetError(&desc);
        std::fprintf(stderr, "stackway: cannot create an OpenGL ES 2 or OpenGL 2.1 window: %s\n", desc ? desc : "unknown error");
        glfwTerminate();
        return kExitRendererFailed;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glfwSetKeyCallback(window, OnKey);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetScrollCallback(window, OnScroll);
    glfwSetWindowFocusCallback(window, OnFocus);
    glfwSetWindowIconifyCallback(window, OnIconify);
    glfwSetWindowRefreshCallback(window, OnRefresh);

    gl::FrontEnd front;
    gl::FrontEndOptions fo;
    fo.assetRoot = options.assetRoot;
    fo.fontPath = options.fontPath.empty() ? gl::FindFont(ExeDir()) : options.fontPath;
    std::string error;
    if (!front.Init(fo, error)) {
        std::fprintf(stderr, "stackway: renderer: %s\n", error.c_str());
        glfwDestroyWindow(window);
        glfwTerminate();
        return kExitRendererFailed;
    }

    PreferenceStore::SetBackend(std::make_shared<FilePrefsBackend>(
        options.prefsPath.empty() ? FilePrefsBackend::DefaultPath() : options.prefsPath));
    std::shared_ptr<audio::OpenAlOutput> audioOut;
    if (!options.mute) {
        audioOut = std::make_shared<audio::OpenAlOutput>();
        if (audioOut->Open(error)) {
            AudioOutput::Install(audioOut);
        } else {
            std::fprintf(stderr, "stackway: %s; playing without sound\n", error.c_str());
            audioOut.reset();
        }
    }
    Application::SetUrlOpener(OpenUrl);
    // Ads report from the SDK's thread in real time; the player closes them.
    std::string adsError;
    admediation::AdMediation::Configure(admediation::ParseAdsSpec(options.ads, adsError).value_or(admediation::NetworkSettings{}),
                                        {admediation::Delivery::Thread, admediation::ClockKind::Real, 0, false});
    analytics::Settings analyticsSettings;
    analyticsSettings.eventsFile = UserDataDir() + "/analytics.jsonl";
    analytics::Analytics::Configure(analyticsSettings);

    std::unique_ptr<Engine> ownEngine;
    if (!Engine::HasCurrent()) ownEngine = std::make_unique<Engine>();
    buildGame();

    bool screenshotMode = !options.screenshotPath.empty();
    int exitCode = 0;
    int64_t frames = 0;
    double last = glfwGetTime();
    bool first = true;
    double workSeconds = 0;  // frame body and swap of drawn frames, without the waits
    int64_t drawnFrames = 0;
    int mostDrawCalls = 0, lastDrawCalls = 0;
    while (!glfwWindowShouldClose(window) && !Application::quitRequested()) {
        Input::BeginFrame();
        if (first || screenshotMode || front.WantsFrames()) {
            glfwPollEvents();
        } else {
            glfwWaitEventsTimeout(0.1);
        }
        int fw = 0, fh = 0, ww = 0, wh = 0;
        glfwGetFramebufferSize(window, &fw, &fh);
        glfwGetWindowSize(window, &ww, &wh);
        State().scaleX = ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f;
        State().scaleY = wh > 0 ? static_cast<float>(fh) / static_cast<float>(wh) : 1.0f;
        Input::recognizer().minDistance = 40.0f * State().scaleY;
        Screen::pixelRatio = State().scaleY;
        double now = glfwGetTime();
        double dt = std::min(now - last, 0.25);
        last = now;
        bool drew = front.Frame(dt, fw, fh, first || screenshotMode || State().exposed);
        State().exposed = false;
        ++frames;
        if (drew && first) {
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            std::fprintf(stderr, "stackway: first frame %dx%d after %.0f ms (%s)\n", fw, fh, ms,
                         reinterpret_cast<const char*>(glGetString(GL_VERSION)));
            first = false;
        }
        if (screenshotMode && frames >= options.frames) {
            auto px = front.renderer().ReadPixels(fw, fh);
            if (!stbi_write_png(options.screenshotPath.c_str(), fw, fh, 4, px.data(), fw * 4)) {
                std::fprintf(stderr, "stackway: --screenshot %s: cannot write the file\n", options.screenshotPath.c_str());
                exitCode = 1;
            } else {
                std::fprintf(stderr, "stackway: wrote %s after %lld frames\n", options.screenshotPath.c_str(),
                             static_cast<long long>(frames));
            }
            break;
        }
        if (drew) {
            glfwSwapBuffers(window);
            workSeconds += glfwGetTime() - now;
            ++drawnFrames;
            lastDrawCalls = front.renderer().drawCalls();
            mostDrawCalls = std::max(mostDrawCalls, lastDrawCalls);
        }
        if (!screenshotMode && options.frames > 0 && frames >= options.frames) break;
        // Without vsync (Xvfb), keep to about 60 frames a second.
        double spent = glfwGetTime() - now;
        if (front.WantsFrames() && spent < 1.0 / 60) std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / 60 - spent));
    }
    if (drawnFrames > 0 && options.frames > 0) {
        std::fprintf(stderr, "stackway: %lld frames drawn, %.2f ms per frame\n", static_cast<long long>(drawnFrames),
                     workSeconds * 1000.0 / static_cast<double>(drawnFrames));
        std::fprintf(stderr, "stackway: draw calls per frame: %d in the last, %d at most\n", lastDrawCalls, mostDrawCalls);
    }
    ownEngine.reset();
    admediation::AdMediation::Shutdown();
    analytics::Analytics::Shutdown();
    AudioOutput::Install(nullptr);
    audioOut.reset();
    glfwDestroyWindow(window);
    glfwTerminate();
    return exitCode;
}

}  // namespace sw
