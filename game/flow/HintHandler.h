#pragma once
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "game/persistence/SharedState.h"

// A level's hint: once per attempt, after long enough on the chronometer or after enough failed
// attempts, a prompt is shown for 10 s of game time; pressing it opens the hint panel (GameUI).
class HintHandler : public tovrel::Component {
    TOVREL_COMPONENT(HintHandler)
public:
    bool hintEnabled = true;
    std::string hint;
    // Seconds on the chronometer from which the prompt shows; -1 never.
    float showHintAfterTime = -1;
    // Stored failed attempts from which the prompt shows; -1 never.
    float showHintAfterAttempts = -1;
    tovrel::Handle<tovrel::Object> hintPrompt;
    tovrel::Handle<tovrel::Object> hintTextObject;  // a UiText

    // Seconds of game time the prompt stays up.
    static constexpr float PROMPT_SECONDS = 10;

    // The prompt is on screen; the sphere ignores taps on its button area meanwhile.
    static bool& hintIsShowing;

    void showHintPrompt();
    void hideHintPrompt();
    bool isHintShown() const { return hintShown; }
    std::int32_t failedAttemptsAtStart() const { return numberOfFailedAttempts; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    bool hintShown = false;
    std::int32_t numberOfFailedAttempts = 0;
};
