#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#if defined(TOVREL_X11)
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>

#include "engine/services/Log.h"

namespace tovrel {

Window::~Window() { destroy(); }

bool Window::create(int width, int height, bool fullscreen, std::string& error, const std::string& title) {
    destroy();
    SDL_SetHint(SDL_HINT_APP_NAME, "Tovrel");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tovrel");
    // A compositor must not be switched off because a game window opened.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    ownsVideo_ = true;
    // SDL falls back to an invisible driver when there is no display; a game nobody can see is a
    // failure, unless that driver was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        error = "no display to open a window on";
        destroy();
        return false;
    }

#ifdef __EMSCRIPTEN__
    // WebGL 2, which the page's canvas offers as GL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into its own buffers; the window only receives the finished picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 64),
                               std::max(height, 64), flags);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        destroy();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot get an OpenGL 3.3 core context (") + SDL_GetError() + ")";
        destroy();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    SDL_SetWindowMinimumSize(window_, 320, 180);

    // Adaptive vsync tears rather than stutters when a frame is late; not every driver has it.
    if (SDL_GL_SetSwapInterval(-1) == 0)
        swapInterval_ = -1;
    else if (SDL_GL_SetSwapInterval(1) == 0)
        swapInterval_ = 1;
    else {
        SDL_GL_SetSwapInterval(0);
        swapInterval_ = 0;
    }
    // What the context really is; SDL only reports what was asked for.
    using GetString = const unsigned char* (*)(unsigned int);
    if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
        const unsigned char* v = get(0x1F02);  // GL_VERSION
        if (v) glVersion_ = reinterpret_cast<const char*>(v);
    }
    // Fullscreen comes after the window exists, by the same road as F11, so it also holds where no
    // window manager would carry it out.
    if (fullscreen) toggleFullscreen();
    return true;
}

void Window::setIcon(const std::vector<std::uint8_t>& rgba, int size) {
    if (!window_ || size <= 0 || rgba.size() < static_cast<size_t>(size) * size * 4) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), size, size, 32,
                                                           size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void Window::destroy() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::toggleFullscreen() {
    if (!window_) return;
    const bool on = !isFullscreen();
    if (emulatedFullscreen_ || (on && !windowManagerRunning())) {
        setEmulatedFullscreen(on);
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::info(std::string("Fullscreen switch failed: ") + SDL_GetError());
}

void Window::setEmulatedFullscreen(bool on) {
    if (on == emulatedFullscreen_) return;
    if (on) {
        SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
        SDL_Rect display{0, 0, 0, 0};
        const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (SDL_GetDisplayBounds(index, &display) != 0 || display.w <= 0 || display.h <= 0) {
            log::info(std::string("Fullscreen switch failed: ") + SDL_GetError());
            return;
        }
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
    emulatedFullscreen_ = on;
}

bool Window::windowManagerRunning() const {
#if defined(TOVREL_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &count, &after, &data);
    const bool running = rc == Success && data && count == 1;
    if (data) XFree(data);
    return running;
#else
    return true;
#endif
}

bool Window::serverSize(int& width, int& height) const {
#if defined(TOVREL_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
#else
    (void)width;
    (void)height;
    return false;
#endif
}

bool Window::isFullscreen() const {
    return window_ && (emulatedFullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

void Window::drawableSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::windowSize(int& width, int& height) const {
    width = height = 0;
    if (window_) SDL_GetWindowSize(window_, &width, &height);
}

void Window::onResize(int, int) {
    // The renderer reads the drawable size every frame; nothing to cache here.
}

}  // namespace tovrel
