// Trace hooks. Bus events are seen through one listener per record type,
// registered before any game component, so the trace sees each event first.
#include "platform/backend/trace_hooks.h"

#include <cstdint>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/ui/panel.h"
#include "sdk/admediation/admediation.h"

namespace sw {
namespace {

using Fields = nlohmann::ordered_json;
// The identity the trace's listeners are registered under; no game listener uses it.
constexpr int32_t kTraceListener = 0x7472ace;

template <class T>
Fields EventFields(const T&) { return Fields::object(); }
Fields EventFields(const EventKey::StartNewLevel& e) { return {{"levelStart", e.levelStart}}; }
Fields EventFields(const EventKey::ShowResult& e) { return {{"isWin", e.isWin}}; }
Fields EventFields(const EventKey::CoinChange& e) { return {{"numberChange", e.numberChange}}; }
Fields EventFields(const EventKey::ChangeSkin& e) { return {{"skinId", e.skinId}}; }
Fields EventFields(const EventKey::ChangeTrail& e) { return {{"trailId", e.trailId}}; }
Fields EventFields(const EventKey::PreviewChar& e) { return {{"id", e.id}}; }

template <class T>
void Listen(Trace& trace, const char* name) {
    Tarn::EventDispatcher::Instance()->AddListener<T>(kTraceListener, std::function<void(T)>([&trace, name](T e) {
        Fields f;
        f["name"] = name;
        f.update(EventFields(e));
        trace.Record("event", f);
    }));
}

template <class T>
void Unlisten() { Tarn::EventDispatcher::Instance()->RemoveListener<T>(kTraceListener); }

template <class F>
void ForEachRecord(F&& f) {
    f.template operator()<EventKey::StartNewLevel>("StartNewLevel");
    f.template operator()<EventKey::ShowResult>("ShowResult");
    f.template operator()<EventKey::CoinChange>("CoinChange");
    f.template operator()<EventKey::NotEnoughGold>("NotEnoughGold");
    f.template operator()<EventKey::AdNotReady>("AdNotReady");
    f.template operator()<EventKey::HasMove>("HasMove");
    f.template operator()<EventKey::ChangeSkin>("ChangeSkin");
    f.template operator()<EventKey::ChangeTrail>("ChangeTrail");
    f.template operator()<EventKey::PreviewChar>("PreviewChar");
}

static_assert(static_cast<int>(rules::Direction::Up) == static_cast<int>(SwipeDirection::Up) &&
                  static_cast<int>(rules::Direction::Down) == static_cast<int>(SwipeDirection::Down) &&
                  static_cast<int>(rules::Direction::Left) == static_cast<int>(SwipeDirection::Left) &&
                  static_cast<int>(rules::Direction::Right) == static_cast<int>(SwipeDirection::Right),
              "moves are named from the input's direction table");
const char* DirectionName(rules::Direction d) { return SwipeName(static_cast<SwipeDirection>(d)); }

}  // namespace

TraceHooks::TraceHooks(Trace& trace) : trace_(trace) {
    ForEachRecord([this]<class T>(const char* name) { Listen<T>(trace_, name); });
    connections_[0] = PreferenceStore::onWrite().Connect([this](const std::string& key, const PrefValue& value) {
        Fields f;
        f["key"] = key;
        std::visit([&f](const auto& v) { f["value"] = v; }, value);
        trace_.Record("pref", f);
    });
    connections_[1] = Log::onLine().Connect([this](LogLevel level, const std::string& message) {
        trace_.Record("log", {{"level", LogLevelName(level)}, {"message", message}});
    });
    // Every ad request and SDK event, from whichever thread makes it.
    admediation::AdMediation::SetHook([this](const std::string& what) { trace_.Record("ad", {{"what", what}}); });
    connections_[2] = AudioSource::onPlay().Connect([this](const AudioSource& source) {
        trace_.Record("sound", {{"clip", source.clip ? source.clip->path : std::string()}});
    });
    connections_[3] = UI::onClick().Connect([this](GameObject* clicked) {
        trace_.Record("click", {{"path", UI::PathOf(clicked)}});
    });
    connections_[4] = gameplay::Board().spawned.Connect([this](int level, int number) {
        trace_.Record("spawn", {{"level", level}, {"template", number}});
    });
    connections_[5] = gameplay::Board().moved.Connect([this](const gameplay::MoveRecord& m) {
        trace_.Record("move", {{"dir", DirectionName(m.direction)}, {"steps", m.steps}, {"stacks", m.stacks},
                               {"counter", m.counter}});
    });
    connections_[7] = gameplay::Board().deadEnd.Connect([this] { trace_.Record("dead_end"); });
    connections_[8] = gameplay::Board().hinted.Connect(
        [this](rules::Direction d) { trace_.Record("hint", {{"move", DirectionName(d)}}); });
    connections_[6] = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
        trace_.Record("panel", {{"name", panel.TypeName()},
                                {"action", change == PanelSignal::Change::Shown ? "show" : "hide"}});
    });
}

TraceHooks::~TraceHooks() {
    ForEachRecord([]<class T>(const char*) { Unlisten<T>(); });
    admediation::AdMediation::SetHook(nullptr);
}

}  // namespace sw
