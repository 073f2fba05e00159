// The window's GLES 2 context, made through EGL on a thread of its own while GLFW
// opens the window: loading the driver and building the renderer's programs then
// overlap the window system's own start instead of following it. GLFW makes the
// window without a context; Attach puts the context on it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sw {

class EarlyContext {
public:
    EarlyContext();
    ~EarlyContext();
    EarlyContext(const EarlyContext&) = delete;
    EarlyContext& operator=(const EarlyContext&) = delete;

    // Whether this GLFW can hand out its X11 windows (the only kind Attach takes).
    static bool Possible();
    // Starts the thread. `samples` < 0: 4 where MultisamplesCheaply, else none. Once the
    // context is current there, `prepare` runs on that thread, then it lets the context go.
    void Start(int samples, std::function<void()> prepare);
    // Waits for the thread; false with why when it made no context (then `prepare` never ran).
    bool Wait(std::string& why);
    // Makes the context current on the calling thread, drawing into the X11 window `window`
    // (a GLFW window made without a context). False with why: the context is then dropped.
    bool Attach(unsigned long window, std::string& why);
    // The X11 window of a GLFW window, or 0.
    static unsigned long WindowOf(void* glfwWindow);
    void SwapInterval(int interval);
    void Swap();
    // Lets the context and its surface go (the window may go after); the destructor does too.
    void Release();

private:
    struct Egl;
    void Make(int samples, const std::function<void()>& prepare);
    std::unique_ptr<Egl> egl_;
    std::thread thread_;
};

}  // namespace sw
