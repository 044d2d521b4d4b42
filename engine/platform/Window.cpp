/*
 * Starts SDL video, then opens a window with a GL context, trying desktop GL before GLES.
 * InitVideo comes first for both DisplayAvailable and Create, and video that it started stays
 * running for the next caller. The Window owns the SDL window and context from the moment both
 * exist until its destructor.
 */
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
bool InitVideo(std::string& error) {
    // Video that is already running is accepted without looking at its driver.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The dummy driver cannot make a GL context; the offscreen one counts only when
    // asked for (tests), since SDL falls back to it when there is no display at all.
    const bool dummy = driver && std::strcmp(driver, "dummy") == 0;
    // With driver "offscreen", an unset SDL_VIDEODRIVER means no display, while
    // SDL_VIDEODRIVER=offscreen lets it through.
    const bool unaskedOffscreen = driver && std::strcmp(driver, "offscreen") == 0 &&
                                  !(asked && std::strcmp(asked, "offscreen") == 0);
    if (!driver || dummy || unaskedOffscreen) {
        // Shut down again, or the next call would find video running and return true at the top.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display";
        return false;
    }
    return true;
}
}  // namespace

bool DisplayAvailable() {
    std::string error;
    return InitVideo(error);
}

std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string& error) {
    if (!InitVideo(error)) return nullptr;
    // The constructor is private, so make_unique cannot be used.
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!config.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    // SDL applies the GL attributes when a window is created, so each attempt resets them and
    // opens a window of its own.
    for (const Attempt& a : attempts) {
        if (config.glesOnly && !a.gles) continue;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_Window* sw = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          config.width, config.height, flags);
        if (!sw) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(sw);
        if (!ctx) {
            error = std::string("no OpenGL context: ") + SDL_GetError();
            // The next attempt needs a window made with other attributes, so this one cannot be
            // reused.
            SDL_DestroyWindow(sw);
            continue;
        }
        // Stored only once both exist, so after failed attempts the destructor of w has nothing to
        // release.
        w->_window = sw;
        w->_context = ctx;
        w->_gles = a.gles;
        w->_fullscreen = !config.windowed;
        // The swap interval belongs to the current context, which SDL_GL_CreateContext has just
        // set.
        SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        w->_glVersion = version ? version : "?";
        // A failed first attempt may have left its reason here.
        error.clear();
        return w;
    }
    // The error now holds the reason of the last attempt made.
    return nullptr;
}

Window::~Window() {
    // The context goes first, while the window it was made for still exists.
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
}

int Window::Width() const {
    int w = 0, h = 0;
    // Asked of SDL at each call, so the size follows resizing and fullscreen changes.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    return h;
}

void Window::SetFullscreen(bool fullscreen) {
    if (fullscreen == _fullscreen) return;
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    _fullscreen = fullscreen;
}

void Window::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window)); }

}  // namespace engine
