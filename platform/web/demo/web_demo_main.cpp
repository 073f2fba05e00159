// The web build's entry point until the game provides its own: the demo board.
#include "engine/core/engine.h"
#include "platform/gl/demo/demo_scene.h"
#include "platform/web/web.h"

int main() {
    return sw::RunWeb(sw::WebOptions{}, [] { sw::demo::InstallDemo(sw::Engine::Current(), false); });
}
