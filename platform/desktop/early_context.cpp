/*
 * Creates a GLES 2 context through EGL on a worker thread, so that GL work can go on before the
 * window exists, and later binds that context to an X11 window given by its id. Start launches the
 * worker, which opens a display, picks a config, makes the context current, runs the caller's
 * prepare function and then lets go of the context. Wait joins the worker and reports the outcome;
 * Attach then takes the context over on the calling thread, after which SwapInterval and Swap
 * apply. The state passes between the threads in one Egl object without a lock, so the join in
 * Wait has to come before Attach.
 */
#include "platform/desktop/early_context.h"

// No Xlib here: the window comes as its id, so EGL's native types need not be Xlib's.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/desktop/desktop.h"
#include "platform/gl/gl_api.h"

namespace sw {

// EGL is looked up at run time, as GLFW does: a machine without it still gets GLFW's context.
struct EarlyContext::Egl {
    // Null until Load fills them, so nothing here may be called through them before Load has
    // returned true.
    PFNEGLGETPLATFORMDISPLAYPROC getPlatformDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    PFNEGLBINDAPIPROC bindApi = nullptr;
    PFNEGLCHOOSECONFIGPROC chooseConfig = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLCREATEPBUFFERSURFACEPROC createPbuffer = nullptr;
    PFNEGLCREATEWINDOWSURFACEPROC createWindowSurface = nullptr;
    PFNEGLDESTROYSURFACEPROC destroySurface = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLSWAPBUFFERSPROC swapBuffers = nullptr;
    PFNEGLSWAPINTERVALPROC swapInterval = nullptr;
    PFNEGLRELEASETHREADPROC releaseThread = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;

    EGLDisplay display = EGL_NO_DISPLAY;
    // The config the context was made with; Attach creates the window surface from the same one,
    // since EGL requires surface and context to be compatible.
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface scratch = EGL_NO_SURFACE;  // the thread's, where the driver cannot go surfaceless
    EGLSurface window = EGL_NO_SURFACE;
    // True only while a finished context is there to attach. The worker sets it as its last step,
    // so any early return leaves it false.
    bool made = false;
    std::string why;

    // Looks up every entry point even after one is missing, and succeeds only if all were found.
    // The library handle is not closed, so the pointers stay valid.
    bool Load() {
        void* lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            why = "no libEGL.so.1";
            return false;
        }
        bool all = true;
        // decltype(fn) is a reference to the pointer member, so the reference is stripped to get
        // the type to cast to.
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            all = all && fn;
        };
        get(getPlatformDisplay, "eglGetPlatformDisplay");
        get(initialize, "eglInitialize");
        get(terminate, "eglTerminate");
        get(queryString, "eglQueryString");
        get(bindApi, "eglBindAPI");
        get(chooseConfig, "eglChooseConfig");
        get(createContext, "eglCreateContext");
        get(destroyContext, "eglDestroyContext");
        get(createPbuffer, "eglCreatePbufferSurface");
        get(createWindowSurface, "eglCreateWindowSurface");
        get(destroySurface, "eglDestroySurface");
        get(makeCurrent, "eglMakeCurrent");
        get(swapBuffers, "eglSwapBuffers");
        get(swapInterval, "eglSwapInterval");
        get(releaseThread, "eglReleaseThread");
        get(getError, "eglGetError");
        if (!all) why = "libEGL.so.1 has no EGL 1.5";
        return all;
    }

    // Reading the EGL error also resets it, so call this once, directly after the failing call and
    // before any other EGL call. A bad match, for example, gives "eglCreateContext failed (EGL
    // error 0x3009)".
    std::string Failed(const char* what) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(getError()));
        return std::string(what) + " failed (EGL error " + code + ")";
    }

    // GLFW's default framebuffer (8 bits a channel with alpha, 24-bit depth, 8-bit stencil)
    // with `samples`, the driver's best match first. False when there is none.
    bool ChooseConfig(int samples, EGLConfig& out) {
        // The sizes are minimums, and EGL sorts the matches, so asking for one config gets the
        // first in its order. With samples = 4 this asks for 1 sample buffer and 4 samples; with
        // 0, both are 0.
        const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                     EGL_WINDOW_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_DEPTH_SIZE,
                                     24,
                                     EGL_STENCIL_SIZE,
                                     8,
                                     EGL_SAMPLE_BUFFERS,
                                     samples > 0 ? 1 : 0,
                                     EGL_SAMPLES,
                                     samples,
                                     EGL_NONE};
        EGLint count = 0;
        return chooseConfig(display, attributes, &out, 1, &count) && count > 0;
    }

    // A context for `config`, current on this thread.
    bool MakeCurrent(EGLConfig chosen) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        config = chosen;
        context = createContext(display, config, EGL_NO_CONTEXT, attributes);
        if (context == EGL_NO_CONTEXT) {
            why = Failed("eglCreateContext");
            return false;
        }
        // With the surfaceless extension, scratch stays EGL_NO_SURFACE and the context is made
        // current without a surface; otherwise a 1 x 1 pbuffer stands in until there is a window.
        const char* extensions = queryString(display, EGL_EXTENSIONS);
        if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context")) {
            const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            scratch = createPbuffer(display, config, size);
            if (scratch == EGL_NO_SURFACE) {
                why = Failed("eglCreatePbufferSurface");
                return false;
            }
        }
        if (!makeCurrent(display, scratch, scratch, context)) {
            why = Failed("eglMakeCurrent");
            return false;
        }
        return true;
    }

    // Destroys the surfaces and the context but keeps the display, so MakeCurrent can run again.
    // Unbinding comes first because EGL puts off destroying what is still current. Each handle is
    // reset as it is destroyed, so a repeated call destroys nothing twice. The early return also
    // covers a failed Load, where the pointers may be null.
    void Drop() {
        if (display == EGL_NO_DISPLAY) return;
        makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (EGLSurface* s : {&window, &scratch})
            if (*s != EGL_NO_SURFACE) destroySurface(display, std::exchange(*s, EGL_NO_SURFACE));
        if (context != EGL_NO_CONTEXT) destroyContext(display, std::exchange(context, EGL_NO_CONTEXT));
    }
};

namespace {
using X11WindowOf = unsigned long (*)(void*);

X11WindowOf GlfwX11Window() {
    // Only a GLFW built for X11 has it; one built for Wayland keeps its own contexts.
    return reinterpret_cast<X11WindowOf>(dlsym(RTLD_DEFAULT, "glfwGetX11Window"));
}
}  // namespace

EarlyContext::EarlyContext() : egl_(std::make_unique<Egl>()) {}

EarlyContext::~EarlyContext() {
    Release();
}

// The join comes first because the worker uses the same Egl object. Terminating resets the
// display, so the destructor can run this again after an explicit call.
void EarlyContext::Release() {
    if (thread_.joinable()) thread_.join();
    egl_->Drop();
    if (egl_->display != EGL_NO_DISPLAY) egl_->terminate(std::exchange(egl_->display, EGL_NO_DISPLAY));
    egl_->made = false;
}

bool EarlyContext::Possible() {
    return GlfwX11Window() != nullptr;
}

// Returns 0 when the lookup fails or the window is null; Attach rejects 0 as "no X11 window".
unsigned long EarlyContext::WindowOf(void* glfwWindow) {
    const X11WindowOf of = GlfwX11Window();
    return of && glfwWindow ? of(glfwWindow) : 0;
}

// The thread captures this, so the object must stay in place until the join. Calling it again
// before a join would end the program, as std::thread does when a joinable thread is assigned to.
void EarlyContext::Start(int samples, std::function<void()> prepare) {
    thread_ = std::thread([this, samples, prepare = std::move(prepare)] { Make(samples, prepare); });
}

void EarlyContext::Make(int samples, const std::function<void()>& prepare) {
    Egl& e = *egl_;
    if (!e.Load()) return;
    // The driver probes the server on connections it opens and closes; a server left with
    // no client resets and drops whoever connects meanwhile (GLFW, on the main thread).
    // A connection held across the probing keeps it from being the last.
    using XcbConnect = void* (*)(const char*, int*);
    using XcbDisconnect = void (*)(void*);
    // Looked up among the libraries already loaded; without both functions, the probing goes ahead
    // with no held connection.
    const auto xcbConnect = reinterpret_cast<XcbConnect>(dlsym(RTLD_DEFAULT, "xcb_connect"));
    const auto xcbDisconnect = reinterpret_cast<XcbDisconnect>(dlsym(RTLD_DEFAULT, "xcb_disconnect"));
    void* held = xcbConnect && xcbDisconnect ? xcbConnect(nullptr, nullptr) : nullptr;
    // Its own connection to the same X server (DISPLAY) as GLFW's: the window is found by its id.
    e.display = e.getPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr);
    const bool initialized = e.display != EGL_NO_DISPLAY && e.initialize(e.display, nullptr, nullptr);
    if (held) xcbDisconnect(held);
    if (!initialized) {
        e.why = e.Failed("eglInitialize");
        // Cleared so that Drop and Release skip a display that was never initialized.
        e.display = EGL_NO_DISPLAY;
        return;
    }
    EGLConfig config = nullptr;
    if (!e.bindApi(EGL_OPENGL_ES_API) || !e.ChooseConfig(std::max(samples, 0), config)) {
        e.why = "no EGL config for a GLES 2 window with " + std::to_string(std::max(samples, 0)) + " samples";
        return;
    }
    if (!e.MakeCurrent(config)) return;
    // A negative count means choose by renderer, whose name can be read only with a context
    // current. So -1 first makes a context with 0 samples; if the renderer multisamples cheaply
    // and a config with 4 exists, that context is replaced, otherwise it stays.
    if (samples < 0) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        EGLConfig multisampled = nullptr;
        if (MultisamplesCheaply(renderer ? renderer : "") && e.ChooseConfig(4, multisampled)) {
            e.Drop();
            if (!e.MakeCurrent(multisampled)) return;
        }
    }
    // Runs only once the final context is current, since GL objects made in the first one would be
    // lost with it.
    prepare();
    // A context can be current on only one thread at a time, so the worker must let go before
    // Attach can bind it elsewhere.
    e.makeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    e.releaseThread();
    e.made = true;
}

// The join makes the worker's writes visible here. On success why comes back empty.
bool EarlyContext::Wait(std::string& why) {
    if (thread_.joinable()) thread_.join();
    why = egl_->why;
    return egl_->made;
}

// Call after Wait, on the thread that will draw, as the context becomes current there.
bool EarlyContext::Attach(unsigned long window, std::string& why) {
    Egl& e = *egl_;
    if (!e.made || !window) {
        why = e.made ? "no X11 window" : e.why;
        return false;
    }
    e.window = e.createWindowSurface(e.display, e.config, static_cast<EGLNativeWindowType>(window), nullptr);
    if (e.window == EGL_NO_SURFACE || !e.makeCurrent(e.display, e.window, e.window, e.context)) {
        // The message is built before Drop, whose own EGL calls would overwrite the error code.
        why = e.Failed(e.window == EGL_NO_SURFACE ? "eglCreateWindowSurface" : "eglMakeCurrent");
        e.Drop();
        e.made = false;
        return false;
    }
    return true;
}

// EGL applies the interval to the surface current on the calling thread, so this needs a
// successful Attach on the same thread.
void EarlyContext::SwapInterval(int interval) {
    egl_->swapInterval(egl_->display, interval);
}

void EarlyContext::Swap() {
    egl_->swapBuffers(egl_->display, egl_->window);
}

}  // namespace sw
