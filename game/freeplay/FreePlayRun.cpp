/*
 * An end is claimed before it is passed on: both ending methods go through claimEnd, which
 * succeeds at most once, so the sphere's controller gets no second end from here. Progress stops
 * being written on the same ended() test.
 */
#include "game/freeplay/FreePlayRun.h"

#include "engine/scene/Object.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/persistence/RunOutcome.h"

void FreePlayRun::bind(tovrel::Object* sphere) {
    control_.reset(sphere ? sphere->getComponent<sphereControl>() : nullptr);
}

sphereControl* FreePlayRun::sphere() const { return control_.get(); }

bool FreePlayRun::ended() const {
    if (ended_) return true;
    sphereControl* s = control_.get();
    if (!s || !s->gameSummary) return false;
    // Looked up again when the handle is empty or the sphere now points at another summary object.
    if (!summary_ || &summary_->object() != s->gameSummary.get())
        summary_.reset(s->gameSummary->getComponent<GameSummary>());
    const GameSummary* summary = summary_.get();
    return summary && summary->summaryCalls > 0;
}

bool FreePlayRun::claimEnd() {
    if (ended() || !control_) return false;
    // Set before the caller reaches the controller, so ended() already answers true during that
    // call.
    ended_ = true;
    return true;
}

void FreePlayRun::showProgress(float score, bool scoreIsTime) const {
    if (ended()) return;
    RunOutcome& o = RunOutcome::last();
    o.level = sphereControl::currentLevel;
    o.score = score;
    o.scoreIsTime = scoreIsTime;
}

bool FreePlayRun::endLevel(bool completed) {
    if (!claimEnd()) return false;
    control_->endLevel(completed);
    return true;
}

bool FreePlayRun::endLevelWithDistance(bool completed, float distance) {
    if (!claimEnd()) return false;
    control_->endLevelWithDistance(completed, distance);
    return true;
}
