/*
 * Runs a free-play track that grows ahead of the sphere and sinks away behind it. liveTiles holds
 * the track from oldest to newest, and tile is moved on to the newest one, from which generate
 * makes the next. Each frame tests for a loss, adds a tile if needed, moves the rising and sinking
 * tiles, and then updates the distance that the display and the stall test use. A run ends through
 * run_, either by a fall or by a stall.
 */
#include "game/freeplay/Bars.h"

#include <algorithm>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiText.h"
#include "game/core/sphereControl.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/GameUI.h"
#include "game/freeplay/FreePlayText.h"
#include "game/core/Templates.h"
#include "game/freeplay/TrackTiles.h"

using tovrel::Vec3;

// Gives how far below its place a new tile starts. As it then rises by 15, a depth of 15 brings it
// level with its chosen height, 13 leaves it 2 higher and 5 leaves it 10 higher. Up to a distance
// of 15 the answer is 15 whatever v is.
float Bars::sinkDepth(float v, float dist) {
    if (v >= 50 && dist > 15) return 5;
    if (v >= 28 && dist > 15) return 13;
    return 15;
}

void Bars::describe(tovrel::Describer& d) {
    d.field("tile", tile);
    d.field("sphere", sphere);
    d.field("chronometerText", chronometerText);
    d.field("heightRange", heightRange, tovrel::range(0, 1e4));
    d.field("maxDistanceToVoid", maxDistanceToVoid, tovrel::range(0, 1e4));
}

void Bars::onStart() {
    dropSelfCopyingTemplate(*this, tile, "tile");
    GameUI::overrideChronometer = true;
    sphereControl::currentLevel = LevelCatalogue::freePlayLevelOfScene("Bars");
    liveTiles.clear();
    if (tile) liveTiles.push_back(tile);
    if (sphere) initialPosX = sphere->transform().position().x;
    run_.bind(sphere.get());
    chronometer_.reset(chronometerText ? chronometerText->getComponent<tovrel::UiText>() : nullptr);
}

void Bars::onFrame() {
    if (!sphere || !tile) return;
    const float dt = engine().time().deltaTime();
    tovrel::Transform& s = sphere->transform();
    checkIfLost();

    if (s.position().x > tile->transform().position().x - maxDistanceToVoid) generate();

    // The timer reaches 1 after half a second. Running on to 1.5 with the value clamped makes sure
    // a frame lands exactly on the target before the movement stops.
    if (animationYTranslateIn < 1.5f && newTile) {
        animationYTranslateIn += 2 * dt;
        newTile->transform().setPosition(
            tovrel::lerp(startNewTileTranslation, targetNewTileTranslation, tovrel::clamp01(animationYTranslateIn)));
    }

    // The newest tile stays: without it the track would have nothing to grow from.
    if (liveTiles.size() > 1 && liveTiles.front() &&
        s.position().x > liveTiles.front()->transform().position().x + tile->transform().localScale.x) {
        // One tile sinks at a time; it is given back when the next one is passed and takes its
        // place.
        if (tileToRemove) tiles_.giveBack(engine(), *tileToRemove);
        tileToRemove = liveTiles.front();
        liveTiles.pop_front();
        animationYTranslateOut = 0;
    }

    if (animationYTranslateOut < 1.5f && tileToRemove) {
        animationYTranslateOut += 1.2f * dt;
        tovrel::Transform& t = tileToRemove->transform();
        const Vec3 p = t.position();
        t.setPosition(tovrel::lerp(p, p - t.up() * 2.0f, tovrel::clamp01(animationYTranslateOut)));
    }

    // The distance is the furthest point reached, so rolling back neither lowers it nor counts as
    // progress for the stall test.
    distance = std::max(distance, s.position().x - initialPosX);
    if (tovrel::UiText* text = chronometer_.get()) text->text = freeplay_text::oneDecimal(distance);
    run_.showProgress(distance, false);
    checkIfStalled(dt);
}

void Bars::checkIfStalled(float dt) {
    if (run_.ended() || sphereControl::ignoreInput) return;
    // The mark moves only after a gain of STALL_PROGRESS since the last mark, so creeping forward
    // more slowly still lets the timer run. While input is ignored the timer stands still.
    if (distance >= stallDistance_ + STALL_PROGRESS) {
        stallDistance_ = distance;
        stallTime_ = 0;
        return;
    }
    stallTime_ += dt;
    if (stallTime_ >= STALL_SECONDS) run_.endLevelWithDistance(false, distance);
}

void Bars::generate() {
    const NextTile next = copyTileAhead(engine(), tiles_, *tile, "tile", heightRange);
    newTile = &next.tile;
    tovrel::Transform& t = next.tile.transform();
    const float h = next.height;
    float v = 0;
    if (!liveTiles.empty() && liveTiles.front())
        v = sphere->transform().position().y - liveTiles.front()->transform().position().y;
    // Built in a kept string: a line per tile would otherwise take from the heap all through play.
    logLine_.assign("vert dist: ");
    logLine_ += freeplay_text::number(v);
    tovrel::log::info(logLine_);
    const float d = sinkDepth(v, distance);
    t.translate(Vec3(0, h - d, 0));
    startNewTileTranslation = t.position();
    targetNewTileTranslation = startNewTileTranslation + t.up() * 15.0f;
    animationYTranslateIn = 0;
    liveTiles.push_back(newTile);
    // The next copy and the test for when to make it both start from this tile.
    tile = newTile;
}

void Bars::checkIfLost() {
    if (liveTiles.empty() || !liveTiles.front() || !sphere) return;
    const Vec3 o = liveTiles.front()->transform().position();
    const Vec3 s = sphere->transform().position();
    // Being lower is not enough: the sphere must also be behind the oldest tile's position in x.
    if (s.y < o.y && s.x < o.x) run_.endLevelWithDistance(false, distance);
}

// Stored world positions must move with the world. If the sphere goes from 500 to 0, initialPosX
// goes from 0 to -500 and the distance stays 500; the rising tile likewise keeps its path.
void Bars::onWorldShift(const Vec3& offset) {
    initialPosX += offset.x;
    targetNewTileTranslation += offset;
    startNewTileTranslation += offset;
}
