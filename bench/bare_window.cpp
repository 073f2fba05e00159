// The floor of the desktop's start-up: a bare window with the game's context
// hints (GLES 2 through EGL, 540x960), cleared and presented once. Prints the
// same "first frame" line as the game, so bench/frontend_figures.sh times both
// from the launch of the process alike.
//   bare_window [SAMPLES]   multisampling asked of the window (default 0)
#include <GLES2/gl2.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    const int samples = argc > 1 ? std::atoi(argv[1]) : 0;
    if (!glfwInit()) {
        std::fprintf(stderr, "bare_window: no display\n");
        return 1;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, samples);
    GLFWwindow* window = glfwCreateWindow(540, 960, "bare", nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "bare_window: no window with %d samples\n", samples);
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glfwSwapBuffers(window);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "bare_window: first frame after %.0f ms (%s)\n", ms,
                 reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
