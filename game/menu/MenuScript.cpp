/*
 * Runs the menu: a background sphere rolling along a track of tiles that is built ahead of it and
 * removed behind it, and the handlers of the menu's buttons and panels. Each frame may add one
 * tile, moves the newest one up into place and may drop the oldest. The tile handle always means
 * the newest tile, which is both the end of the track and the template for the next, while
 * liveTiles_ keeps the tiles oldest first. The Cancel button closes one open panel per press.
 */
#include "game/menu/MenuScript.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "game/core/ButtonHaptic.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/sphereControl.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/SaveProblemNotice.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/RatingPrompt.h"
#include "game/menu/SettingsScript.h"
#include "game/persistence/Saver.h"

namespace {
void flip(const tovrel::Handle<tovrel::Object>& panel) {
    if (panel) panel->setActive(!panel->activeSelf());
}
// Asks for activity in the hierarchy, so a panel that is switched on under a hidden parent does
// not count as shown.
bool shown(const tovrel::Handle<tovrel::Object>& o) { return o && o->activeInHierarchy(); }
}  // namespace

// The leading :: picks the free function; without it the method would call itself without end.
void MenuScript::vibrateButtonPress() { ::vibrateButtonPress(); }

void MenuScript::describe(tovrel::Describer& d) {
    d.field("tile", tile);
    d.field("sphere", sphere);
    d.field("levelSelector", levelSelector);
    d.field("infLevelSelector", infLevelSelector);
    d.field("gameUI", gameUI);
    d.field("settingsScreen", settingsScreen);
    d.field("firstTimeButtons", firstTimeButtons);
    d.field("normalButtons", normalButtons);
    d.field("ratingPrompt", ratingPrompt);
    d.field("heightRange", heightRange, tovrel::range(0, 100));
    d.field("maxDistanceToVoid", maxDistanceToVoid, tovrel::range(0, 1000));
    d.field("startSpeed", startSpeed, tovrel::range(0, 100));
    d.method("toggleSelectLevel", this, &MenuScript::toggleSelectLevel);
    d.method("toggleSelectInfLevel", this, &MenuScript::toggleSelectInfLevel);
    d.method("showSettings", this, &MenuScript::showSettings);
    d.method("playBarsInf", this, &MenuScript::playBarsInf);
    d.method("playWaveInf", this, &MenuScript::playWaveInf);
    d.method("playTunnelInf", this, &MenuScript::playTunnelInf);
    d.method("playSwarmInf", this, &MenuScript::playSwarmInf);
    d.method("playRiverInf", this, &MenuScript::playRiverInf);
    d.method("playFirstTime", this, &MenuScript::playFirstTime);
}

void MenuScript::onStart() {
    sphereControl::currentLevel = LevelCatalogue::MENU_LEVEL;
    SaveProblemNotice::showIfDue(engine());
    liveTiles_.clear();
    // The scene's own tile is the first of the track and is removed like the copies once it lies
    // far enough behind.
    if (tile) liveTiles_.push_back(tile);
    if (gameUI) gameUI->setActive(false);
    // The background sphere only rolls: no taps, no size steps, no failing.
    sphereControl::ignoreInput = true;
    startRolling();
    if (Saver::getFirstTime()) {
        if (firstTimeButtons) firstTimeButtons->setActive(true);
        if (normalButtons) normalButtons->setActive(false);
        // Cleared as soon as the buttons are shown, not when one is pressed, so the next menu
        // start leaves both button sets as the scene has them.
        Saver::saveFirstTime(false);
    }
}

void MenuScript::onFrame() {
    if (sphere && tile) {
        generateTile();
        riseNewTile();
        removeOldTile();
    }
    if (const tovrel::Input* in = engine().system<tovrel::Input>(); in && in->getButtonDown("Cancel")) closeTopPanel();
}

void MenuScript::startRolling() {
    if (!(startSpeed > 0) || !sphere || !tile) return;
    tovrel::Rigidbody* body = sphere->getComponent<tovrel::Rigidbody>();
    if (!body) return;
    const tovrel::Transform& first = tile->transform();
    const tovrel::Vec3 velocity = first.right() * startSpeed;
    // Rolling, not sliding: a sliding start loses most of its speed to friction at once.
    const float radius = sphereControl::sizeForLevel(sphereControl::START_SLEVEL) * 0.5f;
    body->setVelocity(velocity);
    // Spin that matches the speed, so the contact point stands still: with up (0, 1, 0), velocity
    // (10, 0, 0) and radius 0.5 the cross product is (0, 0, -10) and the spin (0, 0, -20).
    body->setAngularVelocity(glm::cross(first.up(), velocity) / radius);
    // A start, not a knock.
    if (sphereControl* control = sphere->getComponent<sphereControl>()) control->lastVelocity = velocity;
}

void MenuScript::generateTile() {
    tovrel::Transform& last = tile->transform();
    // With the last tile at x 200 and maxDistanceToVoid at 150, the next tile is due once the
    // sphere passes x 50. One call adds at most one tile, so a long gap fills over several frames.
    if (!(sphere->transform().position().x > last.position().x - maxDistanceToVoid)) return;
    const float length = last.localScale.x;
    // A tile still rising when the next one is due (every frame at the start, or at high speed)
    // comes to rest first; left where it is, it would stay 15 m low and the next would follow it.
    if (newTile_ && animationYTranslate < 1.0f) newTile_->transform().setPosition(targetNewTileTranslation);
    tovrel::Object& copy = engine().instantiate(*tile, last.position(), last.rotation(), tile->parent());
    copy.name = "tile";
    copy.transform().localScale = last.localScale;
    copy.transform().translate({length, 0, 0});
    // The height is relative to the last tile and reaches 0.55 further down than up: a heightRange
    // of 2 gives -2.55 to 2. The copy starts TILE_RISE below that height and rises to it.
    const float h = tovrel::Random::of(tovrel::RandomPurpose::Menu).range(-0.55f - heightRange, heightRange);
    copy.transform().translate({0, h - TILE_RISE, 0});
    startNewTileTranslation = copy.transform().position();
    targetNewTileTranslation = startNewTileTranslation + copy.transform().up() * TILE_RISE;
    animationYTranslate = 0;
    liveTiles_.emplace_back(&copy);
    // Moved on only now, because everything above measures from the old last tile.
    tile.reset(&copy);
    newTile_.reset(&copy);
}

void MenuScript::riseNewTile() {
    // Progress grows by 2 per second, so the rise takes half a second. The clamp puts the tile
    // exactly on its target once progress reaches 1, which is why generateTile settles a tile only
    // below 1; the steps up to 1.5 just repeat that position.
    if (!(animationYTranslate < 1.5f) || !newTile_) return;
    animationYTranslate += 2.0f * engine().time().deltaTime();
    const float t = std::clamp(animationYTranslate, 0.0f, 1.0f);
    newTile_->transform().setPosition(startNewTileTranslation + (targetNewTileTranslation - startNewTileTranslation) * t);
}

void MenuScript::removeOldTile() {
    while (!liveTiles_.empty() && !liveTiles_.front()) liveTiles_.pop_front();
    if (liveTiles_.empty()) return;
    tovrel::Object& oldest = *liveTiles_.front();
    // The newest tile is the template of the next one; it stays whatever happens.
    if (&oldest == tile.get()) return;
    // The copies share one scale, so the newest tile's length serves for the oldest. A tile at x
    // 100 with length 20 goes once the sphere is more than TILE_KEEP_BEHIND past x 120.
    if (oldest.transform().position().x + tile->transform().localScale.x < sphere->transform().position().x - TILE_KEEP_BEHIND) {
        liveTiles_.pop_front();
        engine().destroy(oldest);
    }
}

// Both ends of the rise are stored as world positions. Left unshifted, the next step of the rise
// would put the tile back at its old coordinates.
void MenuScript::onWorldShift(const tovrel::Vec3& offset) {
    startNewTileTranslation += offset;
    targetNewTileTranslation += offset;
}

void MenuScript::toggleSelectLevel() {
    vibrateButtonPress();
    flip(levelSelector);
}

void MenuScript::toggleSelectInfLevel() {
    vibrateButtonPress();
    flip(infLevelSelector);
}

void MenuScript::showSettings() {
    vibrateButtonPress();
    if (settingsScreen) settingsScreen->setActive(true);
}

void MenuScript::playFreePlay(const char* scene) {
    vibrateButtonPress();
    tovrel::Engine& e = engine();
    if (!e.canLoadScene(scene)) {
        tovrel::log::info("Level not found");
        return;
    }
    // From here on only the local engine reference and the scene name are used, no member of the
    // menu. The music player survives the load, so it can be found afterwards; without one the
    // scene still starts, silently.
    e.loadScene(scene);
    InGameMusicScript* music = InGameMusicScript::find(e);
    if (!music) {
        tovrel::log::info(std::string("No music player; ") + scene + " starts without its song");
        return;
    }
    music->playMusicOf(LevelCatalogue::musicOfScene(scene));
}

void MenuScript::playBarsInf() { playFreePlay("Bars"); }
void MenuScript::playWaveInf() { playFreePlay("Wave"); }
void MenuScript::playTunnelInf() { playFreePlay("ZGTunnel"); }
void MenuScript::playSwarmInf() { playFreePlay("ZGSwarm"); }
void MenuScript::playRiverInf() { playFreePlay("ZGRiver"); }

void MenuScript::playFirstTime() {
    // The same number Menu::playClicked passes when no level is completed yet.
    LevelSelector::loadLevelIfAvailable(1, true);
    vibrateButtonPress();
}

// Closes at most one panel and returns true if it did, false if none was open.
bool MenuScript::closeTopPanel() {
    // Top first: the rating dialogs, the privacy text over the settings, the settings, then the
    // two selectors. Closing never stores or loads anything but what the panel's own close does.
    if (RatingPrompt* prompt = ratingPrompt ? ratingPrompt->getComponent<RatingPrompt>() : nullptr;
        prompt && prompt->anyDialogShown()) {
        prompt->dismissedClicked();
        return true;
    }
    if (shown(settingsScreen)) {
        if (SettingsScript* settings = settingsScreen->getComponent<SettingsScript>()) {
            // The privacy text closes first and leaves the settings open, so leaving both takes
            // two presses.
            if (shown(settings->privacyPolicy)) {
                settings->togglePrivacyPolicy();
            } else {
                settings->doneClicked();
            }
        } else {
            settingsScreen->setActive(false);
        }
        return true;
    }
    if (shown(infLevelSelector)) {
        // Uses the button's own handler, so closing this way vibrates like a press.
        toggleSelectInfLevel();
        return true;
    }
    if (shown(levelSelector)) {
        toggleSelectLevel();
        return true;
    }
    return false;
}
