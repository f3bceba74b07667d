/*
 * Each frame extends a floor-and-ceiling tunnel ahead of the sphere, slides the newest pair into
 * place, hands the oldest pair back to the pool and ends the run once the sphere is outside. With
 * both first tiles set, liveTiles alternates floor and ceiling, oldest pair first, and both the
 * leaving test and the removal rely on that order. tileBottom moves on to the newest floor after
 * each generation, so it is both the tile the next one is copied from and the mark that tells when
 * to generate.
 */
#include "game/freeplay/ZGTunnel.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "game/core/sphereControl.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/GameUI.h"
#include "game/core/Templates.h"
#include "game/freeplay/TrackTiles.h"

using tovrel::Vec3;

namespace {
// A null material leaves the tile wearing what it has, and renderers already waiting to be
// destroyed are passed over.
void wear(tovrel::Object& tile, const std::shared_ptr<tovrel::Material>& material) {
    if (!material) return;
    // Walked in place: getComponents would make a list for every tile.
    for (const auto& c : tile.components())
        if (auto* r = tovrel::detail::componentAs<tovrel::MeshRenderer>(c.get()); r && !c->destroyPending())
            r->setMaterial(material);
}
}  // namespace

void ZGTunnel::describe(tovrel::Describer& d) {
    d.field("tileBottom", tileBottom);
    d.field("tileUp", tileUp);
    d.field("sphere", sphere);
    d.field("redMat", redMat);
    d.field("terrainMat", terrainMat);
    d.field("heightRange", heightRange, tovrel::range(0, 1e4));
    d.field("maxDistanceToVoid", maxDistanceToVoid, tovrel::range(0, 1e4));
}

void ZGTunnel::onStart() {
    dropSelfCopyingTemplate(*this, tileBottom, "tileBottom");
    sphereControl::currentLevel = LevelCatalogue::freePlayLevelOfScene("ZGTunnel");
    run_.bind(sphere.get());
    liveTiles.clear();
    // Floor before ceiling: sphereLeftTunnel() reads the tiles by index, two at a time.
    if (tileBottom) liveTiles.push_back(tileBottom);
    if (tileUp) liveTiles.push_back(tileUp);
    if (!sphere) return;
    if (auto* body = sphere->getComponent<tovrel::Rigidbody>()) body->setVelocity(START_VELOCITY);
    // A launch, not a knock: the sphere must not feel it as a crash.
    if (auto* control = sphere->getComponent<sphereControl>()) control->lastVelocity = START_VELOCITY;
}

void ZGTunnel::onFrame() {
    run_.showProgress(GameUI::time, true);
    if (!sphere || !tileBottom) return;
    if (!run_.ended() && !sphereControl::ignoreInput && sphereLeftTunnel()) run_.endLevel(false);
    const float x = sphere->transform().position().x;
    bool generated = false;
    // The distance is measured from the newest floor's centre: with that at x = 100 and
    // maxDistanceToVoid at 20, a pair is added once the sphere passes 80. At most one pair is made
    // per frame.
    if (x > tileBottom->transform().position().x - maxDistanceToVoid) {
        generate();
        generated = true;
    }
    if ((generated || animationYTranslate < 1.5f) && newTileBottom) {
        // The slide takes half a second, as t reaches 1 at a rate of 2 per second. The count runs
        // on to 1.5 while the clamp holds t at 1, so the tiles are set exactly on their targets
        // before the updates stop.
        animationYTranslate += 2 * engine().time().deltaTime();
        const float t = tovrel::clamp01(animationYTranslate);
        if (newTileUp)
            newTileUp->transform().setPosition(tovrel::lerp(startNewTileTranslationUp, targetNewTileTranslationUp, t));
        newTileBottom->transform().setPosition(
            tovrel::lerp(startNewTileTranslationBottom, targetNewTileTranslationBottom, t));
    }
    // The newest pair stays, so the next one always has a tile to be copied from.
    if (newTileBottom && liveTiles.size() > 2 && liveTiles.front() &&
        x > liveTiles.front()->transform().position().x + newTileBottom->transform().localScale.x + REMOVE_BEHIND) {
        // Both tiles of a pair go together, or floors and ceilings would swap places in the list.
        // An empty handle is popped too, with nothing to give back.
        for (int i = 0; i < 2; ++i) {
            if (liveTiles.front()) tiles_.giveBack(engine(), *liveTiles.front());
            liveTiles.pop_front();
        }
    }
}

bool ZGTunnel::sphereLeftTunnel() const {
    // Without a whole oldest pair there is nothing to measure against, so the sphere counts as
    // inside.
    if (liveTiles.size() < 2 || !liveTiles[0] || !liveTiles[1]) return false;
    const Vec3 p = sphere->transform().position();
    // Tiles are boxes centred on their position, their scale their size.
    auto rearOf = [](const tovrel::Object& t) { return t.transform().position().x - t.transform().localScale.x / 2; };
    // Behind the oldest pair by more than a pair's length: out of its mouth and away.
    if (p.x < rearOf(*liveTiles[0]) - liveTiles[0]->transform().localScale.x - OUTSIDE_MARGIN) return true;
    // The pair under the sphere; past the newest pair's end the newest counts.
    const tovrel::Object* floor = nullptr;
    const tovrel::Object* ceiling = nullptr;
    // Stops at the first pair whose far end is not behind the sphere. With pairs 40 long centred
    // at 0, 40 and 80, the ends are at 20, 60 and 100, so a sphere at 50 gets the second pair.
    for (size_t i = 0; i + 1 < liveTiles.size(); i += 2) {
        if (!liveTiles[i] || !liveTiles[i + 1]) continue;
        floor = liveTiles[i].get();
        ceiling = liveTiles[i + 1].get();
        if (p.x <= rearOf(*floor) + floor->transform().localScale.x) break;
    }
    if (!floor || !ceiling) return false;
    const tovrel::Transform& f = floor->transform();
    const tovrel::Transform& c = ceiling->transform();
    // A ceiling centred at y = 48 and 2 thick has its outer face at 49, so the sphere is out above
    // 54.
    return p.y > c.position().y + c.localScale.y / 2 + OUTSIDE_MARGIN ||
           p.y < f.position().y - f.localScale.y / 2 - OUTSIDE_MARGIN;
}

void ZGTunnel::generate() {
    const NextTile next = copyTileAhead(engine(), tiles_, *tileBottom, "tileBottom", heightRange);
    tovrel::Object& floor = next.tile;
    newTileBottom = &floor;
    tovrel::Transform& f = floor.transform();
    const float h = next.height;
    // The floor starts RISE too low and then climbs by RISE. For a level tile with h = 3 it is
    // moved by -12 and ends up 3 above where the copy was placed.
    f.translate(Vec3(0, h - RISE, 0));
    startNewTileTranslationBottom = f.position();
    targetNewTileTranslationBottom = startNewTileTranslationBottom + f.up() * RISE;
    wear(floor, redMat);
    liveTiles.push_back(newTileBottom);
    tileBottom = newTileBottom;

    tovrel::Object& ceiling = tiles_.take(engine(), floor, f.position(), f.rotation());
    newTileUp = &ceiling;
    tovrel::Transform& c = ceiling.transform();
    // Measured from the floor's start, before either tile has moved. On level tiles the floor then
    // rises 15 and the ceiling drops 15, so the centres end 63 - 30 = 33 metres apart.
    c.translate(Vec3(0, CEILING_START, 0));
    startNewTileTranslationUp = c.position();
    targetNewTileTranslationUp = startNewTileTranslationUp - c.up() * RISE;
    wear(ceiling, redMat);
    liveTiles.push_back(newTileUp);
    animationYTranslate = 0;
    tileUp = newTileUp;
}

// The ends of the slide are stored as world positions, so they must shift with the world, or the
// next frame of the slide would put the newest pair back at its old coordinates.
void ZGTunnel::onWorldShift(const Vec3& offset) {
    startNewTileTranslationBottom += offset;
    targetNewTileTranslationBottom += offset;
    startNewTileTranslationUp += offset;
    targetNewTileTranslationUp += offset;
}
