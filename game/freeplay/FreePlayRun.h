#pragma once
#include "engine/scene/Handle.h"

namespace tovrel {
class Object;
}
class sphereControl;
class GameSummary;

// The end of an endless run, reported once. A mode's loss test keeps holding behind the summary
// (the world runs on at a twentieth of the speed), and each report would store the result, log a
// level end and rebuild the summary again; a later report could even store a score gained in the
// slow motion after the end. Counts an end the sphere reported itself (a red touch) as well.
class FreePlayRun {
public:
    // Looks up the sphere's controller; call before the first frame.
    void bind(tovrel::Object* sphere);
    sphereControl* sphere() const;

    // The run has ended, through this object or through the sphere's own contact handling.
    bool ended() const;
    // End the run with the chronometer time (or a distance) as the score; false, and nothing
    // happens, when it has ended already or there is no sphere.
    bool endLevel(bool completed);
    bool endLevelWithDistance(bool completed, float distance);
    // The score so far, for headless runs and tools, until the run ends.
    void showProgress(float score, bool scoreIsTime) const;

private:
    bool claimEnd();

    tovrel::Handle<sphereControl> control_;
    mutable tovrel::Handle<GameSummary> summary_;  // the sphere's, found on the first ask
    bool ended_ = false;
};
