// The application window and its OpenGL context (SDL2 + libepoxy). OpenGL 3.3 core
// is asked for first, OpenGL ES 3.0 second; shaders are written to compile as both.
// Only the windowed executable and the renderer's tests use this.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct WindowConfig {
    std::string title = "Battle";
    int width = 1280;
    int height = 720;
    bool windowed = true;    // false: desktop fullscreen
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;     // offscreen tests
    bool glesOnly = false;   // skip desktop GL: OpenGL ES 3.0 or nothing (tests of that path)
};

class Window {
public:
    // Null (with the reason in `error`) when no display or no GL context is available.
    static std::unique_ptr<Window> Create(const WindowConfig& config, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels (may differ from the window size on high-density screens).
    int Width() const;
    int Height() const;
    bool IsGles() const { return _gles; }
    const std::string& GlVersion() const { return _glVersion; }
    void SetFullscreen(bool fullscreen);
    bool Fullscreen() const { return _fullscreen; }
    void Swap();
    // The SDL window, for the platform's event handling.
    void* NativeHandle() const { return _window; }

private:
    Window() = default;
    void* _window = nullptr;   // SDL_Window*
    void* _context = nullptr;  // SDL_GLContext
    bool _gles = false;
    bool _fullscreen = false;
    std::string _glVersion;
};

// True when a video driver other than SDL's dummy one can start (a display exists,
// or SDL_VIDEODRIVER=offscreen is set).
bool DisplayAvailable();

}  // namespace engine
