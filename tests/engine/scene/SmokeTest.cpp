/*
 * Building an engine is enough to make it the current one, with no scene reset.
 */
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"

TEST(Smoke, Builds) {
    tovrel::Engine e;
    EXPECT_TRUE(tovrel::Engine::hasCurrent());
}
