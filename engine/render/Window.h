#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace tovrel {

// The game's window with an OpenGL 3.3 core context. It does not read events: the input backend
// pumps them all and tells the window of resizes.
class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens a resizable, high-DPI window and its context; false with a reason (no display, no
    // OpenGL 3.3) in `error`.
    bool create(int width, int height, bool fullscreen, std::string& error, const std::string& title = "Tovrel");
    void destroy();
    bool isOpen() const { return window_ != nullptr; }

    void swap();
    // Desktop fullscreen and back; never changes the display mode.
    void toggleFullscreen();
    // The window's icon: `size` x `size` RGBA pixels, rows from the top.
    void setIcon(const std::vector<std::uint8_t>& rgba, int size);
    bool isFullscreen() const;
    // Pixels to draw into (larger than the window size on high-DPI screens).
    void drawableSize(int& width, int& height) const;
    // The window's size in screen points.
    void windowSize(int& width, int& height) const;
    // Called by the input backend when the window changed size.
    void onResize(int width, int height);
    // -1 adaptive, 1 on, 0 off: what the driver accepted.
    int swapInterval() const { return swapInterval_; }
    // The driver's version string, for the log.
    const std::string& glVersion() const { return glVersion_; }
    SDL_Window* sdlWindow() const { return window_; }
    // A window manager runs on the display: fullscreen is then asked of it. Without one (a bare X
    // server) the window itself is made borderless and sized to the display, so the drawable
    // really is the size SDL reports.
    bool windowManagerRunning() const;
    // The window's size as the display server has it, where it can be asked (X11); false elsewhere.
    bool serverSize(int& width, int& height) const;

private:
    void setEmulatedFullscreen(bool on);
    bool emulatedFullscreen_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int swapInterval_ = 0;
    bool ownsVideo_ = false;
    std::string glVersion_;
};

}  // namespace tovrel
