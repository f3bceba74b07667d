#pragma once
#include <string>
#include <string_view>

namespace tovrel {
class Engine;
}

// What the game does around its first scene, for the app and every tool that runs the game.

// The scene a plain start opens.
std::string firstSceneName();

// Before the first scene: the shared state as at a fresh start, and the level number the menu's
// set-up gives, since the game opens on the menu. A scene without a number in its name would
// otherwise run as the tutorial (level 0) and hold the sphere's input back.
void prepareGameStart();

// After the first scene has loaded: a game that opens straight in a scene other than the menu
// still needs the one music player the menu would have made. Makes it from the "Music" prefab
// when none exists, then starts the music of the scene's sort.
void startMusicForFirstScene(tovrel::Engine& engine, std::string_view sceneName);
