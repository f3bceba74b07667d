#include "engine/services/Haptics.h"

namespace tovrel {

namespace {
std::shared_ptr<HapticsBackend>& current() {
    static std::shared_ptr<HapticsBackend> b = std::make_shared<NullHaptics>();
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
    current() = backend ? std::move(backend) : std::make_shared<NullHaptics>();
}

HapticsBackend& Haptics::backend() { return *current(); }

std::shared_ptr<RecordingHaptics> Haptics::record() {
    auto r = std::make_shared<RecordingHaptics>();
    current() = r;
    return r;
}

}  // namespace tovrel
