#include "engine/input/SdlInput.h"

#include <SDL.h>

namespace tovrel {

SdlInput::SdlInput(SDL_Window* window, int width, int height) : window_(window) {
    setScreenSizeNow(width, height);
    refreshScale();
}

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
            setWindowFlags(true, false, false, false);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            queueReleaseAll();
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
                    mouseTouching_ = false;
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
            const char* name = SDL_GetKeyName(e.key.keysym.sym);
            if (!name || !*name) name = SDL_GetScancodeName(e.key.keysym.scancode);
            if (!name || !*name) break;
            if (e.type == SDL_KEYDOWN)
                queueKeyDown(name);
            else
                queueKeyUp(name);
            break;
        }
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
            Vec2 p{e.tfinger.x * static_cast<float>(screenWidth()),
                   (1.0f - e.tfinger.y) * static_cast<float>(screenHeight())};
            long long sdlId = static_cast<long long>(e.tfinger.fingerId);
            int slot = -1;
            for (size_t i = 0; i < fingerIds_.size(); ++i)
                if (fingerIds_[i] == sdlId) slot = static_cast<int>(i);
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
