/*
 * Checks the fixed rules that tie level numbers, scene names, titles, music and chapters together,
 * mainly as tables of inputs and expected answers. Numbered levels count from 0 while their titles
 * and ids count from 1; free-play levels are negative, and the lowest 32-bit integer means no
 * level. Whether a neighbouring level exists, and of which kind, is decided by scene names: one
 * test registers them in a bare engine, another passes in a predicate. The identity test works
 * through static fields of sphereControl, which it sets before each case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/scene/Engine.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"

namespace {

// Computed here independently, then compared with GameSummary::NO_LEVEL, so that a change of that
// constant does not go unnoticed.
constexpr std::int32_t kNoLevel = std::numeric_limits<std::int32_t>::min();

TEST(LevelNames, FreePlayNamesMapBothWaysAndNothingElseDoes) {
    struct Case {
        std::int32_t level;
        const char* scene;
    };
    for (const Case& c :
         {Case{-1, "Wave"}, Case{-2, "Bars"}, Case{-3, "ZGSwarm"}, Case{-4, "ZGTunnel"}, Case{-5, "ZGRiver"}}) {
        EXPECT_EQ(GameSummary::mapInfNameToLevel(c.scene), c.level) << c.scene;
        EXPECT_EQ(GameSummary::mapInfLevelToSceneName(c.level), c.scene) << c.level;
    }
    EXPECT_EQ(GameSummary::NO_LEVEL, kNoLevel);
    // The match is exact: a different case or a trailing space already makes a name unknown, and
    // numbered or menu scenes are not free play.
    for (const char* other : {"wave", "WAVE", "Level3", "GoodMenu", "", "Wave "})
        EXPECT_EQ(GameSummary::mapInfNameToLevel(other), kNoLevel) << other;
    // The lowest integer is written as a subtraction because 2147483648 does not fit an int, so
    // the minus sign would be applied to a wider type.
    for (std::int32_t other : {0, 3, 29, -6, -2147483647 - 1, 2147483647})
        EXPECT_EQ(GameSummary::mapInfLevelToSceneName(other), "Error") << other;
}

// Names of up to two characters give an empty text. Otherwise a leading "ZG" is dropped and the
// rest is put in capitals, so "ZGTunnel" becomes "TUNNEL". The prefix is case-sensitive: "zgRiver"
// keeps it and becomes "ZGRIVER".
TEST(LevelNames, HumanReadableNames) {
    struct Case {
        const char* scene;
        const char* readable;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"ZG", ""}, Case{"Ab", ""}, Case{"ZGX", "X"}, Case{"Bars", "BARS"},
          Case{"ZGTunnel", "TUNNEL"}, Case{"Error", "ERROR"}, Case{"zgRiver", "ZGRIVER"}, Case{"Level3", "LEVEL3"}})
        EXPECT_EQ(GameSummary::mapSceneNameToHumanReadableName(c.scene), c.readable) << c.scene;
}

// Numbered titles show level + 1, and for 2147483647 that sum needs more than 32 bits. Free-play
// titles use the readable scene name; the unknown level -6 goes through "Error", and no level at
// all leaves the bare word.
TEST(LevelNames, Titles) {
    GameSummary summary;
    struct Case {
        std::int32_t level;
        const char* title;
    };
    for (const Case& c :
         {Case{0, "LEVEL 1"}, Case{29, "LEVEL 30"}, Case{-1, "WAVE FREE PLAY"}, Case{-2, "BARS FREE PLAY"},
          Case{-3, "SWARM FREE PLAY"}, Case{-4, "TUNNEL FREE PLAY"}, Case{-5, "RIVER FREE PLAY"},
          Case{-6, "ERROR FREE PLAY"}, Case{kNoLevel, "LEVEL"}, Case{2147483647, "LEVEL 2147483648"}})
        EXPECT_EQ(summary.getLevelName(c.level), c.title) << c.level;
}

TEST(LevelNames, NextLevelIsSameKindAsksWhichScenesExist) {
    // Only the registered names matter, so the scenes are empty and no backends are installed.
    tovrel::Engine engine;
    for (const char* name : {"Level0", "Level1", "ZGLevel2", "ZGLevel3", "Level4", "Level28", "Level29"})
        engine.scenes().add(name, [](tovrel::Engine&, tovrel::Scene&) {});
    GameSummary summary;
    struct Case {
        std::int32_t level;
        bool same;
    };
    // From 0 to 1 both scenes are normal; from 1 to 2 the kind changes. Levels 4 and 29 have no
    // successor here. Level -1 is free play and gives false although Level0 exists, and the
    // highest integer has no next number at all.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}, Case{4, false}, Case{28, true},
                          Case{29, false}, Case{-1, false}, Case{2147483647, false}})
        EXPECT_EQ(summary.nextLevelIsSameKind(c.level), c.same) << c.level;
}

TEST(LevelIdentity, SceneNameSetsNumberAndKind) {
    struct Case {
        const char* scene;
        // A number is taken only from one or two digits that end the name, so "Level123" and
        // "Level1x" leave the 77 in place.
        std::int32_t level;  // expected currentLevel, starting from 77
        bool zeroGravity;
    };
    for (const Case& c : {
             Case{"Level0", 0, false},
             Case{"Level7", 7, false},
             Case{"Level29", 29, false},
             Case{"ZGLevel5", 5, true},
             Case{"ZGLevel12", 12, true},
             Case{"Level123", 77, false},
             Case{"ZGRiver", 77, true},
             Case{"ZGSwarm", 77, true},
             Case{"Wave", 77, false},
             Case{"Bars", 77, false},
             Case{"GoodMenu", 77, false},
             Case{"ZG", 77, true},
             Case{"ZGLevel", 77, true},
             Case{"Level", 77, false},
             Case{"Levelab", 77, false},
             Case{"Level1x", 77, false},
             Case{"ZGLevel123", 77, true},
             Case{"", 77, false},
         }) {
        sphereControl::currentLevel = 77;
        // Starts from the opposite of the expected flag, so a call that leaves it untouched fails.
        // The kind is set for names without a number too.
        sphereControl::noGravity = !c.zeroGravity;
        identifyLevelFromSceneName(c.scene);
        EXPECT_EQ(sphereControl::currentLevel, c.level) << c.scene;
        EXPECT_EQ(sphereControl::noGravity, c.zeroGravity) << c.scene;
    }
}

}  // namespace

namespace {

TEST(LevelCatalogue, MusicFollowsTheSceneSort) {
    using Music = LevelCatalogue::Music;
    struct Case {
        const char* scene;
        Music music;
    };
    for (const Case& c : {Case{"GoodMenu", Music::Menu}, Case{"Level3", Music::Levels}, Case{"ZGLevel4", Music::ZGLevels},
                          Case{"Wave", Music::FreePlay}, Case{"Bars", Music::FreePlay}, Case{"ZGSwarm", Music::ZGFreePlay},
                          Case{"ZGTunnel", Music::ZGFreePlay}, Case{"ZGRiver", Music::ZGFreePlay}})
        EXPECT_EQ(LevelCatalogue::musicOfScene(c.scene), c.music) << c.scene;
}

TEST(LevelCatalogue, NumberedScenesAndIds) {
    // Knows level 4 in both kinds and level 3 in one, which is what the lookups below tell apart.
    const auto exists = [](const std::string& n) { return n == "Level3" || n == "ZGLevel4" || n == "Level4"; };
    EXPECT_EQ(LevelCatalogue::sceneOfLevel(3, exists), "Level3");
    // Both kinds of a number: the normal scene is the one loaded.
    EXPECT_EQ(LevelCatalogue::sceneOfLevel(4, exists), "Level4");
    EXPECT_EQ(LevelCatalogue::sceneOfLevel(5, exists), std::nullopt);
    EXPECT_EQ(LevelCatalogue::numberedSceneName(12, LevelCatalogue::Kind::ZeroGravity), "ZGLevel12");
    EXPECT_EQ(LevelCatalogue::levelId(0), 1);
    // Ids are level + 1. The way back is done in 64 bits, so the lowest id gives -2147483649
    // instead of wrapping round.
    EXPECT_EQ(LevelCatalogue::levelOfId(INT32_MIN), static_cast<std::int64_t>(INT32_MIN) - 1);
    // The next level's id is the level number + 2, while one is left.
    EXPECT_EQ(LevelCatalogue::nextLevelId(0), 2);
    EXPECT_EQ(LevelCatalogue::nextLevelId(INT32_MAX - 2), INT32_MAX);
    // Here level + 2 would be one more than a 32-bit integer holds, so there is no id to return.
    EXPECT_EQ(LevelCatalogue::nextLevelId(INT32_MAX - 1), std::nullopt);
    EXPECT_TRUE(LevelCatalogue::isLastLevel(LevelCatalogue::NUMBERED_LEVELS - 1));
}

// With six levels to a chapter, level 17 is the last of chapter 2 and level 18 the first of
// chapter 3.
TEST(LevelCatalogue, ChaptersCoverTheCampaignInOrder) {
    struct Case { std::int32_t level; std::optional<std::int32_t> chapter; };
    for (const Case c : {Case{0, 0}, Case{5, 0}, Case{6, 1}, Case{17, 2}, Case{18, 3}, Case{29, 4},
                         Case{30, std::nullopt}, Case{-1, std::nullopt}, Case{LevelCatalogue::NO_LEVEL, std::nullopt}})
        EXPECT_EQ(LevelCatalogue::chapterOf(c.level), c.chapter) << c.level;
    // Each chapter has to begin right after the one before. Together with the final check this
    // rules out gaps, overlaps and levels left over.
    std::int32_t next = 0;
    for (const auto& chapter : LevelCatalogue::chapters()) {
        EXPECT_EQ(chapter.firstLevel, next);
        EXPECT_EQ(chapter.lastLevel - chapter.firstLevel + 1, LevelCatalogue::LEVELS_PER_CHAPTER);
        EXPECT_STRNE(chapter.name, "");
        next = chapter.lastLevel + 1;
    }
    EXPECT_EQ(next, LevelCatalogue::NUMBERED_LEVELS);
}

}  // namespace
