#include "engine/services/Haptics.h"

namespace tovrel {

namespace {
// The silent backend needs no memory of its own: the first haptic of a run, in the middle of
// play, took some.
std::shared_ptr<HapticsBackend> none() {
    static NullHaptics silent;
    return std::shared_ptr<HapticsBackend>(std::shared_ptr<HapticsBackend>(), &silent);
}

std::shared_ptr<HapticsBackend>& current() {
    static std::shared_ptr<HapticsBackend> b = none();
    return b;
}
}  // namespace

const char* hapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            return "selection";
        case HapticType::Success:
            return "success";
        case HapticType::Failure:
            return "failure";
        case HapticType::LightImpact:
            return "light impact";
        case HapticType::MediumImpact:
            return "medium impact";
    }
    return "?";
}

void Haptics::play(HapticType type) { current()->play(type); }

void Haptics::setBackend(std::shared_ptr<HapticsBackend> backend) {
    current() = backend ? std::move(backend) : none();
}

HapticsBackend& Haptics::backend() { return *current(); }

std::shared_ptr<RecordingHaptics> Haptics::record() {
    auto r = std::make_shared<RecordingHaptics>();
    current() = r;
    return r;
}

}  // namespace tovrel
