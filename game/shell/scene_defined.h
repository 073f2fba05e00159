// Scene names and build indices. Scenes are loaded by index; the names are
// kept for the build's scene list (assets/Scenes/BuildSettings.json).
#pragma once

namespace SceneDefined {

struct Name {
    static constexpr const char* ScenePath = "Game/Scenes/";
    static constexpr const char* Logo = "Game/Scenes/Logo";
    static constexpr const char* Home = "Game/Scenes/Home";
    static constexpr const char* Game = "Game/Scenes/CreationScene";
};

enum class Index : int { Logo = 0, Home = 1, GamePlay = 2 };

}  // namespace SceneDefined
