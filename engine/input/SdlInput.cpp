/*
 * Turns SDL's event queue into the engine's keys, touches, axes and window flags. beginFrame
 * drains the queue through handleEvent, which queues the matching change on the Input base, and
 * then advances the frame. Controller buttons and stick pushes become named keys and so take the
 * same path as the keyboard. The window scale, open controllers, stick and finger slots live on
 * between events and decide what a later one means.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/services/Log.h"

namespace tovrel {

SdlInput::SdlInput(SDL_Window* window, int width, int height) : window_(window) {
    // The given size goes in first, so it stands when there is no window or the window reports no
    // pixels; otherwise refreshScale replaces it.
    setScreenSizeNow(width, height);
    refreshScale();
    // Controllers are optional: without the subsystem the game plays with mouse and keys. The
    // controllers already plugged in arrive as device-added events like later ones.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        // Ownership is noted only when the subsystem was started here, so the destructor leaves
        // alone one that other code had running.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
            ownsControllerSubsystem_ = true;
        else
            log::info(std::string("Game controllers are not available: ") + SDL_GetError());
    }
}

// Controllers are closed while the subsystem still runs, because their handles do not outlive it.
SdlInput::~SdlInput() {
    for (auto& c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c.handle));
    controllers_.clear();
    if (ownsControllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The names are string literals, so callers may keep the pointer. handleEvent and closeController
// both skip a button that gives nullptr.
const char* SdlInput::padKeyName(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return "pad a";
        case SDL_CONTROLLER_BUTTON_B:
            return "pad b";
        case SDL_CONTROLLER_BUTTON_X:
            return "pad x";
        case SDL_CONTROLLER_BUTTON_Y:
            return "pad y";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "pad back";
        case SDL_CONTROLLER_BUTTON_START:
            return "pad start";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "pad left shoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "pad right shoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "pad up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "pad down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "pad left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "pad right";
        default:
            return nullptr;
    }
}

void SdlInput::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // SDL's added event carries a device index, which can shift as devices come and go. The
    // instance id lasts as long as the connection, and the removed event uses it, so that is what
    // is stored.
    const int id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (auto& c : controllers_)
        if (c.instanceId == id) return;  // the start-up scan and its added event name the same pad
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        log::info(std::string("A game controller could not be opened: ") + SDL_GetError());
        return;
    }
    controllers_.push_back({id, pad});
    const char* name = SDL_GameControllerName(pad);
    log::info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
}

void SdlInput::closeController(int instanceId) {
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
        if (it->instanceId != instanceId) continue;
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->handle));
        controllers_.erase(it);
        // Its buttons held now are never released.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (const char* k = padKeyName(b); k && getKey(k)) queueKeyUp(k);
        releaseStick();
        log::info("Game controller disconnected");
        return;
    }
}

namespace {
const char* const kStickKeys[4] = {"pad stick up", "pad stick down", "pad stick left", "pad stick right"};
}

// SDL reports one axis at a time, so stick_ keeps the last value of the other. Axes outside the
// left stick return before anything changes.
void SdlInput::moveStick(int sdlAxis, int value) {
    const float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    if (sdlAxis == SDL_CONTROLLER_AXIS_LEFTX)
        stick_.x = v;
    else if (sdlAxis == SDL_CONTROLLER_AXIS_LEFTY)
        stick_.y = -v;  // SDL's y points down
    else
        return;
    setStick(stick_);
    // A push counts once it is well out and ends only when the stick is nearly back, so a stick
    // held at the threshold does not chatter.
    const float along[4] = {stick_.y, -stick_.y, -stick_.x, stick_.x};
    // along, kStickKeys and stickHeld_ share one order: up, down, left, right. An x value of 20000
    // gives 0.61 and presses right, 13000 gives 0.40 and keeps it held, and 9000 gives 0.27 and
    // releases it. Directions are tested separately, so a diagonal push can hold two keys.
    for (int d = 0; d < 4; ++d) {
        if (!stickHeld_[d] && along[d] >= 0.5f) {
            stickHeld_[d] = true;
            queueKeyDown(kStickKeys[d]);
        } else if (stickHeld_[d] && along[d] < 0.3f) {
            stickHeld_[d] = false;
            queueKeyUp(kStickKeys[d]);
        }
    }
}

// Queues a key-up only for directions whose key-down was sent, so the two stay paired. A stick
// still pushed reads as centred until SDL reports its next movement.
void SdlInput::releaseStick() {
    stick_ = {0, 0};
    setStick(stick_);
    for (int d = 0; d < 4; ++d) {
        if (stickHeld_[d]) queueKeyUp(kStickKeys[d]);
        stickHeld_[d] = false;
    }
}

// Screen size and scale change together because mouseToPixels uses both. A 1280 by 720 window
// backed by 2560 by 1440 pixels gives a scale of 2 on each axis.
void SdlInput::refreshScale() {
    if (!window_) {
        scaleX_ = scaleY_ = 1;
        return;
    }
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    if (pw <= 0 || ph <= 0) return;  // minimised: keep the last size
    setScreenSizeNow(pw, ph);
    scaleX_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    scaleY_ = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f;
}

// SDL measures y down from the top, so it is scaled first and then taken from the height in
// pixels. With a scale of 2 and a height of 1440, (100, 50) becomes (200, 1340).
Vec2 SdlInput::mouseToPixels(int x, int y) const {
    return {static_cast<float>(x) * scaleX_, static_cast<float>(screenHeight()) - static_cast<float>(y) * scaleY_};
}

void SdlInput::beginFrame(Engine&) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    advanceFrame();
}

void SdlInput::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // The flags are quit, focus lost, focus gained and resized, in that order. Entering
            // the background and returning are reported as focus changes.
            setWindowFlags(true, false, false, false);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            queueReleaseAll();
            releaseStick();
            mouseTouching_ = false;
            setWindowFlags(false, true, false, false);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            setWindowFlags(false, false, true, false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Key-ups and finger-ups of a lost window never come.
                    queueReleaseAll();
                    releaseStick();
                    // With this cleared, a late release of the left button queues no touch-up of
                    // its own.
                    mouseTouching_ = false;
                    // A later motion or up from a forgotten finger finds no slot and is ignored;
                    // new fingers are numbered from 1 again.
                    fingerIds_.clear();
                    setWindowFlags(false, true, false, false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setWindowFlags(false, false, true, false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshScale();
                    setWindowFlags(false, false, false, true);
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            // The keycode's name follows the keyboard layout. The physical key's name stands in
            // when there is none, and a key with neither is dropped.
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            if (!name || !*name) name = SDL_GetScancodeName(e.key.keysym.scancode);
            if (!name || !*name) break;
            if (e.type == SDL_KEYDOWN)
                queueKeyDown(name);
            else
                queueKeyUp(name);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            openController(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            closeController(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            moveStick(e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* k = padKeyName(e.cbutton.button)) {
                if (e.type == SDL_CONTROLLERBUTTONDOWN)
                    queueKeyDown(k);
                else
                    queueKeyUp(k);
            }
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Vec2 p = mouseToPixels(e.motion.x, e.motion.y);
            setMousePosition(p);
            if (mouseTouching_) queueTouchMove(kMouseFingerId, p);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // SDL numbers the middle button before the right one, so the numbers are mapped by
            // hand. Side buttons become -1 and are dropped.
            int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
            if (button < 0) break;
            Vec2 p = mouseToPixels(e.button.x, e.button.y);
            setMousePosition(p);
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            queueMouseButton(button, down);
            if (button == 0) {
                if (down && !mouseTouching_) {
                    mouseTouching_ = true;
                    queueTouchDown(kMouseFingerId, p);
                } else if (!down && mouseTouching_) {
                    mouseTouching_ = false;
                    queueTouchUp(kMouseFingerId, p);
                }
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are fractions measured from the top left: (0.25, 0.25) on a 1280 by
            // 720 screen is pixel (320, 540).
            Vec2 p{e.tfinger.x * static_cast<float>(screenWidth()),
                   (1.0f - e.tfinger.y) * static_cast<float>(screenHeight())};
            long long sdlId = static_cast<long long>(e.tfinger.fingerId);
            int slot = -1;
            for (size_t i = 0; i < fingerIds_.size(); ++i)
                if (fingerIds_[i] == sdlId) slot = static_cast<int>(i);
            // Only a down may claim a slot. With fingers A and B as ids 1 and 2, lifting A frees 1
            // for the next finger while B keeps 2; erasing the entry instead would renumber B in
            // the middle of its touch.
            if (e.type == SDL_FINGERDOWN) {
                if (slot < 0) {
                    // Smallest free id, so ids stay small and are reused like on a phone.
                    for (size_t i = 0; i < fingerIds_.size(); ++i)
                        if (fingerIds_[i] == kFreeSlot) {
                            slot = static_cast<int>(i);
                            break;
                        }
                    if (slot < 0) {
                        slot = static_cast<int>(fingerIds_.size());
                        fingerIds_.push_back(kFreeSlot);
                    }
                    fingerIds_[static_cast<size_t>(slot)] = sdlId;
                }
                queueTouchDown(slot + 1, p);
            } else if (slot >= 0) {
                if (e.type == SDL_FINGERMOTION) {
                    queueTouchMove(slot + 1, p);
                } else {
                    queueTouchUp(slot + 1, p);
                    fingerIds_[static_cast<size_t>(slot)] = kFreeSlot;
                }
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace tovrel
