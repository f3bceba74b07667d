/*
 * Turns level numbers into scene names and back by fixed prefixes and one small table, keeping no
 * state of its own. Parsing takes a name to its kind and number; the lookups build candidate names
 * and ask a callback which of them exist. identifyLevelFromSceneName passes a parsed name on to
 * sphereControl's statics.
 */
#include "game/core/LevelCatalogue.h"

#include <cctype>
#include <charconv>

#include "engine/scene/Engine.h"
#include "game/core/sphereControl.h"

namespace {

constexpr std::array<LevelCatalogue::FreePlayLevel, 5> kFreePlayLevels{{
    {-1, "Wave"},
    {-2, "Bars"},
    {-3, "ZGSwarm"},
    {-4, "ZGTunnel"},
    {-5, "ZGRiver"},
}};

}  // namespace

const std::array<LevelCatalogue::FreePlayLevel, 5>& LevelCatalogue::freePlayLevels() { return kFreePlayLevels; }

namespace {
constexpr std::array<LevelCatalogue::Chapter, 5> kChapters{{
    {"FIRST LIGHT", 0, 5},
    {"GLASS GARDEN", 6, 11},
    {"FOUNDRY", 12, 17},
    {"DEEP ORBIT", 18, 23},
    {"STORM CROWN", 24, 29},
}};
// Checks the total only, 5 chapters of 6 levels making 30; the first and last levels in the table
// must be kept in step by hand.
static_assert(kChapters.size() * LevelCatalogue::LEVELS_PER_CHAPTER == LevelCatalogue::NUMBERED_LEVELS);
} // namespace

const std::array<LevelCatalogue::Chapter, 5>& LevelCatalogue::chapters() { return kChapters; }

std::optional<std::int32_t> LevelCatalogue::chapterOf(std::int32_t level) {
    if (!inCampaign(level)) return std::nullopt;
    // Integer division gives the index into chapters(): level 11 gives 1 and level 12 gives 2. It
    // relies on all chapters having equal length.
    return level / LEVELS_PER_CHAPTER;
}

LevelCatalogue::Kind LevelCatalogue::kindOfScene(std::string_view name) {
    return name.starts_with(ZERO_GRAVITY_MARK) ? Kind::ZeroGravity : Kind::Normal;
}

LevelCatalogue::Identity LevelCatalogue::parseSceneName(std::string_view name) {
    Identity id;
    id.kind = kindOfScene(name);
    std::string_view remainder = name;
    if (id.kind == Kind::ZeroGravity) {
        // A zero-gravity name without the full prefix stays whole, so "ZGTunnel" is too long for
        // the number test below and yields no level.
        if (name.starts_with(ZERO_GRAVITY_PREFIX)) remainder = name.substr(ZERO_GRAVITY_PREFIX.size());
    } else if (name.size() > NORMAL_PREFIX.size() && name.starts_with(NORMAL_PREFIX)) {
        remainder = name.substr(NORMAL_PREFIX.size());
    }
    // Numbered levels have at most two digits; anything else that is not a number says no level.
    if (!remainder.empty() && remainder.size() <= 2) {
        std::int32_t level = 0;
        auto [end, ec] = std::from_chars(remainder.data(), remainder.data() + remainder.size(), level);
        // The end check refuses partly numeric text: "7a" converts to 7 but stops before the
        // letter, so no level is set.
        if (ec == std::errc() && end == remainder.data() + remainder.size()) id.level = level;
    }
    return id;
}

std::optional<std::int32_t> LevelCatalogue::nextLevelId(std::int32_t level) {
    // The id is one above the level and the next id one above that, hence 2; the guard keeps the
    // sum within 32 bits.
    if (level > INT32_MAX - 2) return std::nullopt;
    return level + 2;
}

std::string LevelCatalogue::numberedSceneName(std::int64_t level, Kind kind) {
    return std::string(kind == Kind::ZeroGravity ? ZERO_GRAVITY_PREFIX : NORMAL_PREFIX) + std::to_string(level);
}

std::int32_t LevelCatalogue::freePlayLevelOfScene(std::string_view name) {
    for (const auto& f : kFreePlayLevels)
        if (name == f.scene) return f.level;
    return NO_LEVEL;
}

std::string LevelCatalogue::freePlaySceneName(std::int32_t level) {
    for (const auto& f : kFreePlayLevels)
        if (f.level == level) return f.scene;
    return UNKNOWN_SCENE;
}

std::string LevelCatalogue::readableName(std::string_view sceneName) {
    if (sceneName.size() <= 2) return "";
    std::string_view rest = sceneName.starts_with(ZERO_GRAVITY_MARK) ? sceneName.substr(2) : sceneName;
    std::string out(rest);
    // The cast to unsigned char matters because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string LevelCatalogue::title(std::int32_t level) {
    // 64-bit so that the largest level number still gets a title instead of overflowing.
    if (isNumberedLevel(level)) return "LEVEL " + std::to_string(levelId(level));
    if (level == NO_LEVEL) return "LEVEL";
    // A number the free-play table lacks comes out as "ERROR FREE PLAY", by way of UNKNOWN_SCENE.
    return readableName(freePlaySceneName(level)) + " FREE PLAY";
}

bool LevelCatalogue::engineHasScene(const std::string& sceneName) {
    return tovrel::Engine::hasCurrent() && tovrel::Engine::current().canLoadScene(sceneName);
}

std::optional<std::string> LevelCatalogue::sceneOfLevel(std::int64_t level, const SceneExists& exists) {
    // The order decides when both scenes exist: the normal one wins.
    for (Kind kind : {Kind::Normal, Kind::ZeroGravity}) {
        std::string name = numberedSceneName(level, kind);
        if (exists(name)) return name;
    }
    return std::nullopt;
}

bool LevelCatalogue::nextLevelIsSameKind(std::int32_t level, const SceneExists& exists) {
    // Widened before adding, so the largest level number does not overflow.
    const std::int64_t next = static_cast<std::int64_t>(level) + 1;
    // Both scenes must exist within one kind: with only "Level11" and "ZGLevel12" present, the
    // answer for 11 is false.
    for (Kind kind : {Kind::Normal, Kind::ZeroGravity})
        if (exists(numberedSceneName(level, kind)) && exists(numberedSceneName(next, kind))) return true;
    return false;
}

LevelCatalogue::Music LevelCatalogue::musicOfScene(std::string_view sceneName) {
    if (sceneName == MENU_SCENE) return Music::Menu;
    const bool zeroGravity = isZeroGravityScene(sceneName);
    // The table decides free play, the name's mark decides the kind: "Wave" gets FreePlay and
    // "ZGRiver" ZGFreePlay. Names outside the table fall through to the level music.
    if (freePlayLevelOfScene(sceneName) != NO_LEVEL) return zeroGravity ? Music::ZGFreePlay : Music::FreePlay;
    return zeroGravity ? Music::ZGLevels : Music::Levels;
}

void identifyLevelFromSceneName(std::string_view sceneName) {
    const LevelCatalogue::Identity id = LevelCatalogue::parseSceneName(sceneName);
    if (id.level) sphereControl::currentLevel = *id.level;
    // Written even when the name holds no number, so a scene such as "Wave" still clears the flag
    // a zero-gravity level left set.
    sphereControl::noGravity = id.kind == LevelCatalogue::Kind::ZeroGravity;
}
