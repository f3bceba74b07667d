#pragma once

namespace tovrel {
class Engine;
}

// Tells the player on screen when progress cannot be saved or a damaged save was set aside: a
// small panel of its own over the summary or the menu, once per cause per launch (the log has
// said it already). Screens call showIfDue when they open.
class SaveProblemNotice {
public:
    SaveProblemNotice() = delete;

    // Shows the causes the store has met that the player has not been told of this launch
    // (SaveProblems::textFor); false when there are none. The panel goes with the scene.
    static bool showIfDue(tovrel::Engine& engine);
    // The causes told so far this launch (tests forget them).
    static unsigned& told();

    static constexpr const char* OBJECT_NAME = "SaveProblemNotice";
};
