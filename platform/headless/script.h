// Input scripts for the headless game: timed inputs, one per line.
//
//   # comment
//   wait 0.5            advance the script clock by 0.5 virtual seconds
//   swipe up            up|down|left|right
//   key space           a key press (names as sw::KeyFromName)
//   tap Canvas/Result/Next   a click at the centre of the UI object at that scene path
//   tap ResultPanel.buttonNext   ... of the object an authored field of the active
//                       component of that type references (lists by index:
//                       ShopSkin.listItems[4].buttonBuy)
//   tap 540 1700        a press and release at that point, in reference units
//                       (the first scaled canvas's; origin top-left, y down)
//   look Canvas/Result/Next  traces what is on screen of that widget (path or
//                       Type.field, as tap): rect, visible, on top, label
//   focus false         application focus change
//   pause true          the player goes away (the game stands still) or, false, returns
//   timescale 0         set the engine's time scale
//   ad watch            the viewer watches the ad on screen to its end (the default)
//   ad close            the viewer presses the ad's close button
//   resize 1280 720     the screen's new size in pixels (a phone turned)
//   restart             quit after this frame and start again from the same data
//                       folder (the level flag is not applied again)
//
// Commands between two waits fire in the same frame, in file order.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace sw::headless {

struct ScriptCommand {
    enum class Kind { Swipe, Key, Tap, Look, Focus, Pause, TimeScale, Ad, Resize, Restart };
    Kind kind;
    double at = 0;    // virtual time at which it fires
    std::string arg;  // direction, key name, path, or the value
    int line = 0;
};

// The command's word in a script: "swipe", "tap", "restart", ...
const char* VerbOf(ScriptCommand::Kind kind);

class InputScript {
public:
    // Parses a script; on error returns nullopt and sets `error` to "FILE:LINE: message".
    static std::optional<InputScript> Parse(const std::string& text, const std::string& fileName,
                                            std::string& error);
    static std::optional<InputScript> Load(const std::string& path, std::string& error);

    const std::vector<ScriptCommand>& commands() const { return commands_; }
    // Virtual time of the end of the script (after its last wait).
    double duration() const { return duration_; }

    // Commands due at virtual time `now` that have not fired yet, in order.
    std::vector<ScriptCommand> TakeDue(double now);
    bool finished() const { return next_ >= commands_.size(); }

private:
    std::vector<ScriptCommand> commands_;
    size_t next_ = 0;
    double duration_ = 0;
};

}  // namespace sw::headless
