/*
 * Lists the sounds to generate and encodes them. Each entry pairs a name with a render function,
 * so building the list renders nothing; a caller runs render and passes the clip to encodeAsset
 * with the same asset.
 */
#include "tools/assetgen/AssetCatalog.h"

#include "tools/assetgen/AudioEncoder.h"
#include "tools/assetgen/EffectSynth.h"
#include "tools/assetgen/SongCatalog.h"
#include "tools/assetgen/SongRenderer.h"

namespace tovrel::assetgen {

namespace {

// About 100 kbit/s for these songs: soft pads hide the codec well, and seven songs stay a few MB.
constexpr float kSongQuality = 0.3f;

// Reading the characters as unsigned and letting the 32-bit product wrap gives the same hash on
// every platform.
uint32_t fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

}  // namespace

std::vector<Asset> assetCatalog() {
    std::vector<Asset> assets = {
        {"sfx_hit", Asset::Kind::Effect, effects::hit},
        {"sfx_hard_impact", Asset::Kind::Effect, effects::hardImpact},
        {"sfx_size_change", Asset::Kind::Effect, effects::sizeChange},
        {"sfx_size_refused", Asset::Kind::Effect, effects::refused},
        {"sfx_button", Asset::Kind::Effect, effects::button},
        {"sfx_completed", Asset::Kind::Effect, effects::completed},
        {"sfx_failed", Asset::Kind::Effect, effects::failed},
        {"sfx_new_best", Asset::Kind::Effect, effects::newBest},
        {"sfx_medal", Asset::Kind::Effect, effects::medal},
    };
    // Each lambda copies its recipe, since the loop variable is gone when render runs.
    for (const SongRecipe& recipe : songCatalog())
        assets.push_back({recipe.name, Asset::Kind::Song, [recipe] { return SongRenderer(recipe).render(); }});
    return assets;
}

// The WAV path leaves error untouched. A song's serial comes from its name, so renaming it changes
// its bytes.
std::vector<uint8_t> encodeAsset(const Asset& asset, const Clip& clip, std::string& error) {
    if (asset.kind == Asset::Kind::Effect) return encoder::wav(clip);
    return encoder::oggVorbis(clip, kSongQuality, fnv1a(asset.name), asset.name, error);
}

}  // namespace tovrel::assetgen
