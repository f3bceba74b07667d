#pragma once
#include "engine/input/Input.h"

struct SDL_Window;
union SDL_Event;

namespace tovrel {

// Input from SDL. beginFrame pumps every pending SDL event: keys, the mouse (one touch, finger
// Input::kMouseFingerId, while the left button is held), touch fingers (converted to drawable
// pixels, origin bottom left) and window events (quit, focus, resize). SDL's mouse events
// synthesized from touches are ignored, and so are touches synthesized from the mouse, so a real
// touch never arrives twice. Positions are in drawable pixels, so high-DPI screens read true.
// Game controllers (SDL's game controller interface) are opened as they are plugged in, at any
// time; their buttons read as keys named "pad a", "pad b", "pad x", "pad y", "pad back",
// "pad start", "pad left shoulder", "pad right shoulder", "pad up", "pad down", "pad left",
// "pad right", whichever controller pressed them. The left stick is the "Horizontal" and
// "Vertical" axes, and a push well past its dead zone also reads as a key ("pad stick up",
// "pad stick down", "pad stick left", "pad stick right") so menus step once per push.
class SdlInput : public Input {
public:
    // Without a window (tests), the screen size stays as given here or by setScreenSize.
    explicit SdlInput(SDL_Window* window = nullptr, int width = 1280, int height = 720);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Controllers open now.
    int controllerCount() const { return static_cast<int>(controllers_.size()); }
    // The key name of an SDL controller button, nullptr for buttons the game has no use for.
    static const char* padKeyName(int sdlButton);

    void beginFrame(Engine&) override;
    // Applies one event (beginFrame calls it for every pumped event).
    void handleEvent(const SDL_Event& event);
    void setScreenSize(int width, int height) { setScreenSizeNow(width, height); }
    void setWindow(SDL_Window* window) { window_ = window; }

private:
    void refreshScale();
    Vec2 mouseToPixels(int x, int y) const;

    SDL_Window* window_ = nullptr;
    float scaleX_ = 1, scaleY_ = 1;  // drawable pixels per window coordinate
    bool mouseTouching_ = false;
    static constexpr long long kFreeSlot = -1;
    std::vector<long long> fingerIds_;  // SDL finger ids; index + 1 is our finger id
    void openController(int deviceIndex);
    void closeController(int instanceId);
    void moveStick(int sdlAxis, int value);
    void releaseStick();
    Vec2 stick_{0, 0};
    bool stickHeld_[4]{};  // up, down, left, right
    struct Controller {
        int instanceId;
        void* handle;  // SDL_GameController
    };
    std::vector<Controller> controllers_;
    bool ownsControllerSubsystem_ = false;
};

}  // namespace tovrel
