#pragma once
#include <memory>
#include <vector>

namespace tovrel {

enum class HapticType { Selection, Success, Failure, LightImpact, MediumImpact };

const char* hapticTypeName(HapticType type);

// Where haptics go: the device, nowhere, or a list (tests).
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void play(HapticType type) = 0;
};

// Desktops have no haptics: nothing happens.
class NullHaptics final : public HapticsBackend {
public:
    void play(HapticType) override {}
};

// Keeps every haptic played, in order.
class RecordingHaptics final : public HapticsBackend {
public:
    void play(HapticType type) override { played.push_back(type); }
    void clear() { played.clear(); }
    std::vector<HapticType> played;
};

// Plays one haptic of a type: no fallback vibration, no controller rumble.
class Haptics {
public:
    static void play(HapticType type);
    // nullptr restores the null backend.
    static void setBackend(std::shared_ptr<HapticsBackend> backend);
    static HapticsBackend& backend();
    // Installs a fresh recording backend and returns it (tests).
    static std::shared_ptr<RecordingHaptics> record();
};

}  // namespace tovrel
