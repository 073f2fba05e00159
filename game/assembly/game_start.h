// Start-up of the game, shared by every front end (headless, desktop, web):
//
//   sw::Engine engine;                 // the platform's engine, its backends installed
//   sw::Resources::SetRoot(assetsDir);
//   StartGame();
//   ... engine.Frame(dt) every frame ...
//
// StartGame registers the game's component types, reads the build settings
// (Scenes/BuildSettings) and loads the logo scene (build index 0) at once; the
// logo leads on to the home scene after one real second.
#pragma once
#include <string>

#include "engine/core/signal.h"
#include "game/gameplay/rules/board_search.h"

// Registers every component type the scenes use (the engine's, the game's)
// and their asset types with the registries, and connects gameplay to the
// screens, ads and sounds above it. Idempotent; StartGame calls it.
void RegisterGameComponents();

// Needs a current Engine. False, with the error logged, when the build
// settings or the logo scene cannot be loaded.
bool StartGame();

// Reads ahead the step-th of the files the first board's spawn reads when the home scene
// starts (the level's template, the templates levels nest, the in-game panel): parsed
// and kept, nothing built. For a backend with idle moments before the home scene loads
// (the logo's second), one step each, from 0; false past the last.
bool ReadAheadFirstPlay(int step);

// The level the next start plays first: written as the unlocked level before the
// home scene exists, so its first spawn plays it.
void SetStartLevel(int level);

// For a level past the authored ones, whose template is drawn at spawn: `note`
// hears once, at that level's spawn, which template it plays. Empty for an authored level.
[[nodiscard]] sw::ScopedConnection NoteDrawnTemplate(int level, sw::Callback<void(const std::string&)> note);

// How boards are searched for hints, set by the backend before the home scene
// loads: a worker thread on the desktop, slices of the frame where there are no threads.
void SetBoardSearch(const sw::rules::SearchSettings& settings);
