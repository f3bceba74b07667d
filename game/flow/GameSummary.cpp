/*
 * Ends a run for the player: stores the outcome, shows it, and leads on to the next level, a
 * repeat, the closing screen or the menu. showSummary is the way in. It records first and renders
 * afterwards, because the rendering reads newBest_ and the stored best time. The overlay may have
 * to wait for the fail flash, and onFrame then reveals it. layoutButtons picks the highlighted
 * button and keeps the choice in primary_, which onFrame follows when confirm is pressed.
 */
#include "game/flow/GameSummary.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/core/ButtonHaptic.h"
#include "game/core/Controls.h"
#include "game/core/FailFlash.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/UiSounds.h"
#include "game/core/LevelLoader.h"
#include "game/core/MusicPlayer.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameUI.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/ParTimes.h"
#include "game/flow/SaveProblemNotice.h"
#include "game/persistence/GameRecorderAndPlayer.h"
#include "game/persistence/LevelStats.h"
#include "game/persistence/RunOutcome.h"
#include "game/persistence/Saver.h"
#include "game/persistence/SharedState.h"

namespace {

const tovrel::Color kGreen{0, 1, 0, 1};
const tovrel::Color kRed{1, 0, 0, 1};
const tovrel::Color kNextLevelButtonColor{0, 1, 0, 0.8f};
const tovrel::Color kMedalColor{1, 0.82f, 0.2f, 1};
const tovrel::Color kParColor{0.78f, 0.84f, 0.92f, 1};

tovrel::UiText* textOf(const tovrel::Handle<tovrel::Object>& object) {
    return object ? object->getComponent<tovrel::UiText>() : nullptr;
}

// An object the scene left out, or one without a text component, is skipped, so callers need no
// checks of their own.
void setText(const tovrel::Handle<tovrel::Object>& object, const std::string& text) {
    if (tovrel::UiText* t = textOf(object)) t->text = text;
}

void setText(const tovrel::Handle<tovrel::Object>& object, const std::string& text, tovrel::Color color) {
    if (tovrel::UiText* t = textOf(object)) {
        t->text = text;
        t->color = color;
    }
}

}  // namespace

// A reference into the shared state, not a copy: writing it changes sharedState.completed, and
// reRenderGameSummary reads the result back from there.
bool& GameSummary::completed = sharedState.completed;

std::int32_t GameSummary::mapInfNameToLevel(std::string_view name) { return LevelCatalogue::freePlayLevelOfScene(name); }

std::string GameSummary::mapInfLevelToSceneName(std::int32_t level) { return LevelCatalogue::freePlaySceneName(level); }

std::string GameSummary::mapSceneNameToHumanReadableName(std::string_view sceneName) {
    return LevelCatalogue::readableName(sceneName);
}

std::string GameSummary::getLevelName(std::int32_t level) const { return LevelCatalogue::title(level); }

bool GameSummary::nextLevelIsSameKind(std::int32_t currentLevel) const {
    return LevelCatalogue::nextLevelIsSameKind(currentLevel);
}

std::string GameSummary::formatScore(float score) {
    if (!std::isfinite(score)) return NO_SCORE_TEXT;
    // A float reads as its 7 significant digits (57.26, not 57.2599983), and that is what gets
    // rounded: 12.45 shows 12.5 even though the float lies just below it.
    char digits[32];
    // Six decimals in exponent form make seven significant digits. The float nearest 12.45 prints
    // as 1.245000e+01 and reads back as 12.45; times ten that is 124.5, which rounds to 125 and
    // shows as 12.5.
    std::snprintf(digits, sizeof digits, "%.6e", static_cast<double>(score));
    const double shown = std::strtod(digits, nullptr);
    // The nudge only settles exact halves of that decimal, which a double cannot hold.
    double tenths = std::round(shown * 10.0 * (1.0 + 1e-12));
    // A score that rounds to zero reads "0.0", never "-0.0".
    if (tenths == 0.0) tenths = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", tenths / 10.0);
    return buffer;
}

void GameSummary::describe(tovrel::Describer& d) {
    d.field("allUI", allUI);
    d.field("levelText", levelText);
    d.field("completedOrFailedText", completedOrFailedText);
    d.field("thisTimeText", thisTimeText);
    d.field("thisTimeString", thisTimeString);
    d.field("bestTimeText", bestTimeText);
    d.field("bestTimeString", bestTimeString);
    d.field("nextLevelButton", nextLevelButton);
    d.field("repeatButton", repeatButton);
    d.field("menuButton", menuButton);
    d.field("closingButton", closingButton);
    d.field("primaryHighlight", primaryHighlight);
    d.field("bestBadge", bestBadge);
    d.field("closingPanel", closingPanel);
    d.field("closingTotalText", closingTotalText);
    d.field("closingMedalsText", closingMedalsText);
    d.field("parText", parText);
    d.method("repeatLevel", this, &GameSummary::repeatLevel);
    d.method("nextLevel", this, &GameSummary::nextLevel);
    d.method("goToMenu", this, &GameSummary::goToMenu);
    d.method("showClosingScreen", this, &GameSummary::showClosingScreen);
    d.method("reRenderGameSummary", this, &GameSummary::reRenderGameSummary);
}

void GameSummary::onCreate() {
    // The overlay waits for the level's end, whatever the scene left it as. Not when this
    // component sits inside the overlay: it is then created by showSummary's own activation.
    if (closingPanel) closingPanel->setActive(false);
    if (!allUI) return;
    // The walk starts at this component's own object, so sitting directly on allUI counts as being
    // inside it.
    for (const tovrel::Object* o = objectPtr(); o; o = o->parent())
        if (o == allUI.get()) return;
    allUI->setActive(false);
}

// Fills a row of three slots with repeat on the left, menu on the right and one button at most in
// the middle. The way on wins over the closing button when both are asked for.
void GameSummary::layoutButtons(bool wayOn, bool closing, bool completed) {
    tovrel::Object* middle = wayOn ? nextLevelButton.get() : closing ? closingButton.get() : nullptr;
    if (nextLevelButton) nextLevelButton->setActive(wayOn);
    if (closingButton) closingButton->setActive(closing && !wayOn);
    auto placeAt = [](const tovrel::Handle<tovrel::Object>& button, float x) {
        if (!button) return;
        if (auto* r = button->getComponent<tovrel::UiRect>()) r->anchoredPosition.x = x;
    };
    placeAt(nextLevelButton, SLOT_MIDDLE);
    placeAt(closingButton, SLOT_MIDDLE);
    // With nothing in the middle the two others close up around it, so the row has no hole.
    placeAt(repeatButton, middle ? SLOT_LEFT : -PAIR_OFFSET);
    placeAt(menuButton, middle ? SLOT_RIGHT : PAIR_OFFSET);

    // Repeat is primary after a failed run, even when the next level is on offer, and whenever the
    // middle is empty. Highlight and confirm key both go by this value, so they cannot disagree.
    primary_ = !completed || !middle ? Primary::Repeat : wayOn ? Primary::Next : Primary::Closing;
    const tovrel::Handle<tovrel::Object>& chosen = primary_ == Primary::Next      ? nextLevelButton
                                                   : primary_ == Primary::Closing ? closingButton
                                                                                  : repeatButton;
    if (!primaryHighlight) return;
    auto* glow = primaryHighlight->getComponent<tovrel::UiRect>();
    auto* at = chosen ? chosen->getComponent<tovrel::UiRect>() : nullptr;
    // The highlight needs its own rectangle and the chosen button's; lacking either it is hidden,
    // since it could not be placed.
    primaryHighlight->setActive(glow && at);
    // Copied only after the buttons have been placed, so the highlight gets the final position.
    if (glow && at) glow->anchoredPosition = at->anchoredPosition;
}

void GameSummary::onFrame() {
    // Until showSummary has run once there is no result, so no key may act here.
    if (!allUI || summaryCalls == 0) return;
    const tovrel::Input* keys = engine().system<tovrel::Input>();
    // The closing screen has the keys to itself while it is open: confirm leads to the menu, and
    // the return keeps the press from reaching the summary's buttons as well.
    if (closingPanel && closingPanel->activeInHierarchy()) {
        if (keys && controls::confirmPressed(*keys)) goToMenu();
        return;
    }
    // Reveals the overlay in the first frame in which the flash has ended. Clearing the flag makes
    // this happen once per result.
    if (revealPending_ && !FailFlash::playing(engine())) {
        revealPending_ = false;
        allUI->setActive(true);
    }
    // While the flash holds the overlay back the keys already act: restart, or confirm (which
    // after a failure is the repeat too).
    if (!allUI->activeInHierarchy() && !revealPending_) return;
    const tovrel::Input* in = engine().system<tovrel::Input>();
    if (!in) return;
    // Restart is tested before confirm, so it wins when both are pressed in one frame.
    if (controls::restartPressed(*in)) {
        repeatLevel();
    } else if (controls::confirmPressed(*in)) {
        // The highlighted button: after a completed run the way on, otherwise the level again.
        if (primary_ == Primary::Next)
            nextLevel();
        else if (primary_ == Primary::Closing)
            showClosingScreen();
        else
            repeatLevel();
    }
}

void GameSummary::showSummary(std::int32_t level, bool completed, float score, bool scoreIsTime) {
    this->level = level;
    this->score = score;
    this->scoreIsTime = scoreIsTime;
    // A red contact's flash comes first; the overlay shows once it has faded. Everything else of
    // the end happens now.
    revealPending_ = allUI && objectPtr() && FailFlash::playing(engine());
    if (allUI && !revealPending_) allUI->setActive(true);
    const LevelStats stats{level, completed, score};
    recordOutcome(stats, scoreIsTime);
    renderOutcome(stats, scoreIsTime);
    // A result that could not be saved (or a save set aside at start) is said over the summary.
    if (objectPtr()) SaveProblemNotice::showIfDue(engine());
    // Comes after recordOutcome, since the choice of sound depends on newBest_.
    UiSounds::play(outcomeCue(stats, scoreIsTime));
}

// A medal outranks a new best, and a new best outranks the plain result. A free-play run that sets
// a new best therefore sounds like one even though it was not completed.
UiSounds::Cue GameSummary::outcomeCue(const LevelStats& stats, bool scoreIsTime) const {
    // One sound per end: the best thing the run did.
    const bool medal = stats.completed && scoreIsTime && LevelCatalogue::isNumberedLevel(stats.level) &&
                       ParTimes::earnsMedal(stats.level, stats.score);
    if (medal) return UiSounds::Cue::Medal;
    if (newBest_) return UiSounds::Cue::NewBest;
    return stats.completed ? UiSounds::Cue::Completed : UiSounds::Cue::Failed;
}

void GameSummary::recordOutcome(const LevelStats& stats, bool scoreIsTime) {
    // Switches the sphere's input off here as well, so a summary shown without going through
    // endLevelWithScore stops it too.
    sphereControl::ignoreInput = true;
    GameSummary::completed = stats.completed;
    lastCall = {stats.level, stats.completed, stats.score, scoreIsTime};
    // Counting up from zero is what lets onFrame start to act.
    ++summaryCalls;

    RunOutcome& outcome = RunOutcome::last();
    outcome.ended = true;
    outcome.completed = stats.completed;
    outcome.level = stats.level;
    outcome.score = stats.score;
    outcome.scoreIsTime = scoreIsTime;
    // A summary without an object takes the frame from the current engine, or 0 when there is
    // none.
    outcome.frame = objectPtr() ? engine().frameCount()
                                : (tovrel::Engine::hasCurrent() ? tovrel::Engine::current().frameCount() : 0);

    // Must be decided before saveRunResult below, or the score could be compared with itself. The
    // run has to be completed or in free play, a score outside the numbered levels has to be above
    // zero, and it must be the first one or beat the stored one. A free-play run with 12.4 and no
    // stored best qualifies; a failed run outside free play does not.
    newBest_ = stats.level != LevelCatalogue::NO_LEVEL && (stats.completed || LevelCatalogue::isFreePlayLevel(stats.level)) &&
               (LevelCatalogue::isNumberedLevel(stats.level) || stats.score > 0) &&
               (!Saver::hasBestTimeForLevel(stats.level) || Saver::bestScoreCanBeImproved(stats));
    // A scene that is no level (the demo) has no progress to keep.
    // The failed attempts, the best and the completion in one commit (counted in the store itself,
    // so two games on one data folder never lose an attempt), then a new best's recording, which
    // the recorder hands over.
    if (stats.level != LevelCatalogue::NO_LEVEL) Saver::saveRunResult(stats, GameRecorderAndPlayer::runRecording());

    // A failed write has been logged by the sink; the summary carries on either way.
    tovrel::Analytics::logLevelEnd(stats.level);
}

// Fills in the overlay from the result and the save data. It relies on recordOutcome having run
// for the same result, for the best time, the badge and the closing button alike.
void GameSummary::renderOutcome(const LevelStats& stats, bool scoreIsTime) {
    const std::int32_t level = stats.level;
    const float score = stats.score;
    const bool failedNumbered = !stats.keepsScore();

    setText(levelText, getLevelName(level));

    // A free-play run that ends without completion gets its own wording instead of the one for a
    // failed level.
    if (stats.completed)
        setText(completedOrFailedText, COMPLETED_TEXT, kGreen);
    else if (LevelCatalogue::isFreePlayLevel(level))
        setText(completedOrFailedText, FINISHED_TEXT, kRed);
    else
        setText(completedOrFailedText, FAILED_TEXT, kRed);
    if (tovrel::UiImage* nextImage = nextLevelButton ? nextLevelButton->getComponent<tovrel::UiImage>() : nullptr)
        nextImage->color = kNextLevelButtonColor;

    // Completion is not asked for, so the next level is also offered after a failed run.
    bool wayOn = LevelCatalogue::isNumberedLevel(level) && !LevelCatalogue::isLastLevel(level);
    // A build that ships fewer levels offers no button that would lead nowhere.
    if (wayOn && objectPtr())
        wayOn = LevelCatalogue::sceneOfLevel(level + 1, [this](const std::string& n) { return engine().canLoadScene(n); })
                    .has_value();
    bool closing = false;
    if (LevelCatalogue::isLastLevel(level)) {
        if (stats.completed) setText(completedOrFailedText, LAST_LEVEL_TEXT, kGreen);
        // Someone who has completed the last level before can still open the closing screen after
        // failing it again.
        closing = stats.completed || Saver::levelIsCompleted(level);
    }
    layoutButtons(wayOn, closing, stats.completed);

    // This order matters: renderPar may switch the par line on, and renderBadge switches it off
    // again when the badge takes its place.
    renderPar(stats, scoreIsTime);
    renderBadge(stats, scoreIsTime);

    // A numbered level that was not completed has no result to show, so its time is replaced by a
    // placeholder text.
    if (failedNumbered)
        setText(thisTimeText, scoreIsTime ? NO_TIME_TEXT : NO_SCORE_TEXT);
    else
        setText(thisTimeText, scoreIsTime ? GameUI::getReadableTime(score) : formatScore(score));

    // Read after the result was stored, so it already counts this run.
    const float best = Saver::getBestTimeForLevel(level);
    // A best of zero or less is treated as having none.
    if (best > 0) {
        if (scoreIsTime) {
            setText(bestTimeText, GameUI::getReadableTime(best));
        } else {
            setText(bestTimeText, formatScore(best));
            setText(thisTimeString, YOUR_SCORE_TEXT);
            setText(bestTimeString, BEST_SCORE_TEXT);
        }
    } else if (scoreIsTime) {
        setText(bestTimeText, NO_TIME_TEXT);
    } else {
        setText(thisTimeText, NO_SCORE_TEXT);
        setText(thisTimeString, YOUR_SCORE_TEXT);
        setText(bestTimeString, BEST_SCORE_TEXT);
    }
}

// A par exists only for a timed run on a numbered level that has one; otherwise the line is
// hidden. A completed run that earns the medal gets the line in the medal colour, framed by the
// medal mark.
void GameSummary::renderPar(const LevelStats& stats, bool scoreIsTime) {
    if (!parText) return;
    const auto par = scoreIsTime && LevelCatalogue::isNumberedLevel(stats.level) ? ParTimes::forLevel(stats.level)
                                                                                 : std::nullopt;
    parText->setActive(par.has_value());
    if (!par) return;
    const std::string line = std::string(PAR_TEXT) + " " + GameUI::getReadableTime(*par);
    if (stats.completed && ParTimes::earnsMedal(stats.level, stats.score))
        setText(parText, std::string(MEDAL_MARK) + " " + line + " " + MEDAL_MARK, kMedalColor);
    else
        setText(parText, line, kParColor);
}

// Builds one line from up to two pieces of news. A medal adds the par line with its mark, with or
// without a new best before it; a new best without a medal adds the plain par line after a dot, if
// there is a par. With neither the badge is hidden and the par line stays as renderPar left it.
void GameSummary::renderBadge(const LevelStats& stats, bool scoreIsTime) {
    if (!bestBadge) return;
    const auto par = scoreIsTime && LevelCatalogue::isNumberedLevel(stats.level) ? ParTimes::forLevel(stats.level)
                                                                                 : std::nullopt;
    const bool hasPar = par.has_value();
    const std::string parLine = hasPar ? std::string(PAR_TEXT) + " " + GameUI::getReadableTime(par.value_or(0)) : "";
    const bool medal = stats.completed && hasPar && ParTimes::earnsMedal(stats.level, stats.score);
    std::string line = newBest_ ? NEW_BEST_TEXT : "";
    if (medal)
        line += std::string(line.empty() ? "" : "  ") + MEDAL_MARK + " " + parLine + " " + PAR_BEATEN_TEXT;
    else if (!line.empty() && hasPar)
        line += "  \u00b7  " + parLine;
    bestBadge->setActive(!line.empty());
    if (line.empty()) return;
    // The badge carries the par line in gold, in the par line's place.
    if (parText) parText->setActive(false);
    tovrel::UiText* t = textOf(bestBadge);
    // The text may sit on the badge itself or on a direct child. The first child that has one is
    // taken, and deeper levels are not searched.
    if (!t)
        for (const auto& child : bestBadge->children())
            if ((t = child->getComponent<tovrel::UiText>())) break;
    if (t) t->text = line;
}

// Adds up the best times of the numbered levels that are completed and have a stored time; others
// count as nothing, so the total may cover only part of the campaign. Summing in double keeps
// rounding errors from building up before the final conversion.
float GameSummary::campaignTotalTime() {
    double total = 0;
    for (std::int32_t l = 0; l < LevelCatalogue::NUMBERED_LEVELS; ++l)
        if (Saver::levelIsCompleted(l) && Saver::hasBestTimeForLevel(l)) total += Saver::getBestTimeForLevel(l);
    return static_cast<float>(total);
}

int GameSummary::campaignMedals() {
    int medals = 0;
    for (std::int32_t l = 0; l < LevelCatalogue::NUMBERED_LEVELS; ++l) medals += ParTimes::hasMedal(l) ? 1 : 0;
    return medals;
}

void GameSummary::showClosingScreen() {
    vibrateButtonPress();
    // Without a panel the press is felt but the summary stays as it is.
    if (!closingPanel) return;
    // Total and medals are worked out anew at each opening, so they include the run that was just
    // saved.
    setText(closingTotalText, GameUI::getReadableTime(campaignTotalTime()));
    setText(closingMedalsText, std::to_string(campaignMedals()) + " / " + std::to_string(LevelCatalogue::NUMBERED_LEVELS));
    // The panel replaces the overlay. From the next frame on onFrame finds the panel active and
    // takes confirm as the way to the menu.
    if (allUI) allUI->setActive(false);
    closingPanel->setActive(true);
}

void GameSummary::reRenderGameSummary() { showSummary(level, completed, score, scoreIsTime); }

void GameSummary::repeatLevel() {
    vibrateButtonPress();
    // Reloads by the active scene's name and not by level number, so it also works in a scene that
    // is no level.
    engine().loadScene(engine().activeSceneName());
}

void GameSummary::nextLevel() {
    vibrateButtonPress();
    if (MusicPlayer* music = MusicPlayer::find(engine())) music->ResumeMusic();
    // Goes by the level stored in showSummary. After the last level there is no next one, and the
    // press then ends in a log line with the scene unchanged.
    const std::optional<std::int32_t> next = LevelCatalogue::nextLevelId(level);
    if (!next) {
        tovrel::log::info("There is no level after level " + std::to_string(level));
        return;
    }
    LevelSelector::loadLevelIfAvailable(*next, !nextLevelIsSameKind(level));
}

void GameSummary::goToMenu() {
    vibrateButtonPress();
    openMenuScene(engine());
}

void GameSummary::openMenuScene(tovrel::Engine& engine) { LevelLoader::openMenuScene(engine); }
