// `stackway --headless`: the real game (same scenes, same components) on the
// virtual clock, driven by an input script and writing a JSON-lines trace.
//
// Trace records, each with "t" (virtual seconds) and "f" (frame):
//   {"type":"run","front":"headless","seed":1,"level":3}  once, before the first frame
//                                                        ("store":"temporary" for --level without --data)
//   {"type":"event","name":"ShowResult","isWin":true}  every event published on the bus, with its fields
//   {"type":"pref","key":"levelUnlock","value":1}      every preference write
//   {"type":"log","level":"warning","message":"..."}   every log line
//   {"type":"sound","clip":"Sounds/Place"}             every sound asked for
//   {"type":"input","kind":"swipe","arg":"up"}         every script command as it fires
//   {"type":"tap","arg":"ResultPanel.buttonNext","pressed":true,"x":540,"y":1700,
//    "target":"Canvas/Result/Next","rect":[x,y,w,h],"hit":"Canvas/Result/Next/Label"}
//                                                     every tap: where (screen pixels) and on what;
//                                                     "pressed":false with a "reason" when not pressed
//   {"type":"click","path":"Canvas/Result/Next"}       every UI click that fired
//   {"type":"widget","arg":"ResultPanel.buttonNext","found":true,"target":"Canvas/Result/Next",
//    "rect":[x,y,w,h],"visible":true,"topmost":true,"tappable":true,"label":"50"}
//                                                     every look: what is on screen of it ("reason" when not
//                                                     tappable)
//   {"type":"spawn","level":3,"template":3}            every level spawn
//   {"type":"move","dir":"up","steps":4}               every accepted move
//   {"type":"panel","name":"ResultPanel","action":"show"}  every panel Show and Hide ("hide")
//   {"type":"ad","what":"ShowInterstitial"}            every ad request and SDK event
//   {"type":"end","frames":300}                        once, after the last frame
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/headless/headless_options.h"
#include "platform/headless/script.h"

namespace sw::headless {

class Session;

// Feeds one script command to the game as a device or the ad viewer would, and
// traces it; a restart happens once the frame is done.
void RunCommand(const ScriptCommand& c, Session& session);

// Runs on the headless backend through the shared Boot and FrameStep.
// Exit codes: 0 a completed run, 1 the game could not start, 2 a bad argument
// or input file (the message, naming it, goes to `err`), 3 the autoplay bot
// could not go on or the explorer found a broken invariant (the reason goes to `err`).
int RunHeadless(const HeadlessOptions& options, std::ostream& err);

// Parses the arguments and runs; prints usage errors to `err` and returns 2 for them.
int HeadlessMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sw::headless
