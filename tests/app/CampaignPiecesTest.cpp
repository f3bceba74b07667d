// The campaign's variety, read from its scene files: no set piece carries more than two levels,
// and no two levels share an idea.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/levelcheck/Campaign.h"

namespace {

using levelcheck::CampaignLevel;

// Tests levelcheck::overusedPieces first on small hand-built levels, with the expected report
// written out, and then on the levels read from the scenes folder, where the report must be empty.
// The table settles what counts as overuse and in which words and order it is reported, so an
// empty result for the real levels carries weight. The helper builds each idea from the scene
// name, which leaves the pieces as the part that matters in the table.
CampaignLevel level(int n, const std::string& scene, std::vector<std::string> pieces) {
    return {n, scene, false, "idea " + scene, std::move(pieces)};
}

TEST(CampaignPieces, APieceIsOverusedOnlyPastTwoLevels) {
    struct Case {
        const char* what;
        std::vector<CampaignLevel> levels;
        std::vector<std::string> overused;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"two levels each",
         {level(1, "Level1", {"claw", "gears"}), level(2, "Level2", {"claw"}), level(3, "Level3", {"gears"})},
         {}},
        {"three levels of one piece",
         {level(1, "Level1", {"claw"}), level(5, "Level5", {"claw", "wind"}), level(9, "Level9", {"claw"})},
         {"claw: Level1, Level5, Level9"}},
        {"a piece twice in one level counts once",
         {level(1, "Level1", {"claw", "claw"}), level(2, "Level2", {"claw"})},
         {}},
        {"two overused, in the order first met",
         {level(1, "Level1", {"wind", "claw"}), level(2, "Level2", {"claw", "wind"}), level(3, "Level3", {"claw", "wind"})},
         {"wind: Level1, Level2, Level3", "claw: Level1, Level2, Level3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(levelcheck::overusedPieces(c.levels), c.overused) << c.what;
}

TEST(CampaignPieces, TheShippedCampaignKeepsEachPieceToTwoLevelsAndEachIdeaToOne) {
    const auto levels = levelcheck::campaignLevels(levelcheck::scenesDir());
    // Asserted before the rest because an empty or short list would pass the checks below without
    // saying anything about the absent levels.
    ASSERT_EQ(levels.size(), 30u);
    EXPECT_EQ(levelcheck::overusedPieces(levels), std::vector<std::string>{});
    std::set<std::string> ideas;
    for (const auto& l : levels) {
        EXPECT_FALSE(l.idea.empty()) << l.scene << " names no idea in its comment";
        // insert gives false for an idea already in the set, so the later of two levels sharing
        // one is named.
        EXPECT_TRUE(ideas.insert(l.idea).second) << l.scene << " shares its idea with another level: " << l.idea;
    }
}

}  // namespace
