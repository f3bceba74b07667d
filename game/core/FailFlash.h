#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace tovrel {
class Engine;
class UiImage;
}  // namespace tovrel

// What a failed run shows in its first moment, before the summary: a red flash over the whole
// screen that fades in real time (the game runs in slow motion by then), and a burst of red sparks
// where the sphere touched red.
class FailFlash : public tovrel::Component {
    TOVREL_COMPONENT(FailFlash)
public:
    static constexpr float kDuration = 0.6f;  // seconds of real time
    static constexpr float kPeakAlpha = 0.55f;
    static constexpr int kSparks = 70;

    // Starts the flash and the burst at `contact` (world position). A second call while a flash
    // plays starts it over rather than stacking two.
    static FailFlash& play(tovrel::Engine& engine, const tovrel::Vec3& contact);

    // A flash is on the screen now.
    static bool playing(const tovrel::Engine& engine);

    // Tint of the flash now, 0 when it is over.
    float alpha() const;
    float elapsed() const { return elapsed_; }

    void onFrame() override;

private:
    tovrel::Handle<tovrel::UiImage> tint_;
    float elapsed_ = 0;
};
