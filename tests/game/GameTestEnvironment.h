#pragma once
// Included by each test program that runs game code: every test starts from the shared state of a
// fresh start, whatever the test before it left, and fails when code breaks an engine rule (a
// misspelt delayed call, say). A test that wants to see a broken rule installs its own handler.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Invariants.h"
#include "game/persistence/SharedState.h"

class GameTestEnvironment : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        resetSharedState();
        tovrel::setInvariantHandler([](const std::string& message) { ADD_FAILURE() << message; });
    }
    void OnTestEnd(const ::testing::TestInfo&) override { tovrel::setInvariantHandler({}); }
};

inline const bool kGameTestEnvironment = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new GameTestEnvironment);
    return true;
}();
