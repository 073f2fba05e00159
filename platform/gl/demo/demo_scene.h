// A small playable board built in code from the engine's components (tiles,
// walls, pick-ups with cubes and a number, an avatar on a cube column with a
// trail, confetti, a move counter), for the front ends' demo executables until
// the game's own scenes draw. Swipes and arrow keys move the avatar.
#pragma once

namespace sw {
class Scene;
class Engine;
}  // namespace sw

namespace sw::demo {

// Builds the board into `scene`. With `autoplay` it plays a scripted solution in a loop.
void BuildDemoScene(Scene& scene, bool autoplay);
// Registers the demo as build index 0 and loads it.
void InstallDemo(Engine& engine, bool autoplay);

}  // namespace sw::demo
