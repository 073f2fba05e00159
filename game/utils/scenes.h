// Scene loading for code and templates: reload, load by build index or by name,
// and an asynchronous load that runs a callback once the new scene is in.
//
// A load asked for during a frame takes effect at the engine's next scene switch
// (in the next frame), so the component that asked is never destroyed under its
// own call; outside a frame (start-up, tools, tests) LoadScene switches at once.
// An unknown scene logs an error and changes nothing. Main thread only.
#pragma once
#include <string>

#include "engine/core/callback.h"

class Scenes {
public:
    // Loads the current scene again. False (logged) when it has no build index.
    static bool ReloadScene();
    static bool LoadScene(int buildIndex);
    // By the scene's name ("CreationScene"), its asset path in the build settings
    // ("Scenes/Game"), or a path ending in its name ("Game/Scenes/CreationScene").
    static bool LoadScene(const std::string& name);
    // Asks for the load, then waits frame by frame on a routine that survives the
    // switch; when the scene is in (its objects created, their Starts run) it calls
    // onLoaded, if any. A later request for another scene that wins the switch
    // cancels the callback, with a warning.
    static bool LoadSceneAsync(int buildIndex, sw::Callback<void()> onLoaded = nullptr);
    static bool LoadSceneAsync(const std::string& name, sw::Callback<void()> onLoaded = nullptr);
};
