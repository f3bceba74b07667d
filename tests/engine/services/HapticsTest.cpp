/*
 * Plays haptics through one backend shared by the whole process: record() swaps in a recorder and
 * returns it, and setting null brings back the silent default, so later tests are not recorded.
 */
#include <gtest/gtest.h>

#include "engine/services/Haptics.h"

using namespace tovrel;

TEST(Haptics, RecordingBackendKeepsEveryHapticInOrderAndNullRestores) {
    auto rec = Haptics::record();
    Haptics::play(HapticType::Success);
    Haptics::play(HapticType::LightImpact);
    Haptics::play(HapticType::Selection);
    std::vector<HapticType> expected{HapticType::Success, HapticType::LightImpact, HapticType::Selection};
    EXPECT_EQ(rec->played, expected);
    Haptics::setBackend(nullptr);
    Haptics::play(HapticType::Failure);
    // Still three: the Failure played after the switch did not reach the recorder.
    EXPECT_EQ(rec->played.size(), 3u);
    EXPECT_NE(dynamic_cast<NullHaptics*>(&Haptics::backend()), nullptr);
    EXPECT_STREQ(hapticTypeName(HapticType::MediumImpact), "medium impact");
}
