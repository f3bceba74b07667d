#include <algorithm>
#include <cctype>

#include "engine/audio/AudioClip.h"
#include "engine/io/CodecRegistry.h"
#include "engine/services/Haptics.h"

namespace tovrel {

namespace {

bool plainName(const std::string& s) {
    return !s.empty() && s.size() <= 128 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

}  // namespace

void addEngineCodecs(CodecRegistry& r) {
    addRenderCodecs(r);

    // Audio: clips by name from the generated sounds; a missing file plays as silence (the clip says so
    // in the log), since sounds are build products.
    r.addAsset<AudioClip>(
        "sound clip",
        [](const std::string& name, DecodeContext& ctx, const std::string& ptr) -> std::shared_ptr<AudioClip> {
            if (!plainName(name))
                ctx.fail(ptr, "a sound clip name has only letters, digits, '_' and '-', got \"" + name + "\"");
            return AudioClip::load(name);
        },
        [](const AudioClip& c) { return c.name(); });


    // Services.
    r.addEnum<HapticType>("haptic type", {{"Selection", HapticType::Selection},
                                          {"Success", HapticType::Success},
                                          {"Failure", HapticType::Failure},
                                          {"LightImpact", HapticType::LightImpact},
                                          {"MediumImpact", HapticType::MediumImpact}});
}

}  // namespace tovrel
