#pragma once
#include <deque>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// The main menu: the endless background track that rises tile by tile ahead of a sphere rolling
// down it (an OriginKeeper beside it keeps the track near the origin), the first-launch and normal button groups, the level, free-play and settings panels,
// and the free-play entries with their music. Also the button-press haptic every screen plays.
class MenuScript : public tovrel::Component {
    TOVREL_COMPONENT(MenuScript)
public:
    // How far a new tile starts below its place, metres; it rises into place in 0.5 s.
    static constexpr float TILE_RISE = 15.0f;
    // Behind the sphere beyond this, tiles go, metres.
    static constexpr float TILE_KEEP_BEHIND = 50.0f;

    // The first background tile; afterwards always the newest. New tiles are copies of it.
    tovrel::Handle<tovrel::Object> tile;
    tovrel::Handle<tovrel::Object> sphere;
    tovrel::Handle<tovrel::Object> levelSelector;
    tovrel::Handle<tovrel::Object> infLevelSelector;
    tovrel::Handle<tovrel::Object> gameUI;
    tovrel::Handle<tovrel::Object> settingsScreen;
    tovrel::Handle<tovrel::Object> firstTimeButtons;
    tovrel::Handle<tovrel::Object> normalButtons;
    // The rating prompt's object, so Esc can close its dialogs too.
    tovrel::Handle<tovrel::Object> ratingPrompt;

    // Upper bound of a new tile's vertical offset, metres.
    float heightRange = 0.2f;
    // Look-ahead along x before a new tile is made, metres.
    float maxDistanceToVoid = 20.0f;
    // The sphere starts rolling down the first tile at this speed, m/s. From rest it reaches the
    // first seam slowly, and a next tile that steps up there holds it for good.
    float startSpeed = 0.0f;

    // One selection haptic when the stored setting has vibrations on; needs no menu.
    static void vibrateButtonPress();

    void toggleSelectLevel();
    void toggleSelectInfLevel();
    void showSettings();
    void playBarsInf();
    void playWaveInf();
    void playTunnelInf();
    void playSwarmInf();
    void playRiverInf();
    void playFirstTime();
    // Closes the panel or dialog on top, as Esc does; false when none is open.
    bool closeTopPanel();

    const std::deque<tovrel::Handle<tovrel::Object>>& liveTiles() const { return liveTiles_; }
    const tovrel::Handle<tovrel::Object>& newTile() const { return newTile_; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;
    void onWorldShift(const tovrel::Vec3& offset) override;

private:
    void startRolling();
    void generateTile();
    void riseNewTile();
    void removeOldTile();
    // Loads a free-play scene and starts its song; "Level not found" when it is not shipped.
    void playFreePlay(const char* scene);

    std::deque<tovrel::Handle<tovrel::Object>> liveTiles_;
    tovrel::Handle<tovrel::Object> newTile_;
    float animationYTranslate = 0;
    tovrel::Vec3 targetNewTileTranslation{0, 0, 0};
    tovrel::Vec3 startNewTileTranslation{0, 0, 0};
};
