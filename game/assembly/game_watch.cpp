// Game watch: one bus listener per event type, the board's signals and the panels' signal.
#include "game/assembly/game_watch.h"

#include "engine/input/input.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/ui/panel.h"

namespace {

using Fields = sw::Json;

template <class T>
Fields EventFields(const T&) {
    return Fields::object();
}
Fields EventFields(const EventKey::StartNewLevel& e) {
    return {{"levelStart", e.levelStart}};
}
Fields EventFields(const EventKey::ShowResult& e) {
    return {{"isWin", e.isWin}};
}
Fields EventFields(const EventKey::CoinChange& e) {
    return {{"numberChange", e.numberChange}};
}
Fields EventFields(const EventKey::ChangeSkin& e) {
    return {{"skinId", e.skinId}};
}
Fields EventFields(const EventKey::ChangeTrail& e) {
    return {{"trailId", e.trailId}};
}
Fields EventFields(const EventKey::PreviewChar& e) {
    return {{"id", e.id}};
}

template <class F>
void ForEachEvent(F&& f) {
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

static_assert(
    static_cast<int>(sw::rules::Direction::Up) == static_cast<int>(sw::SwipeDirection::Up) &&
        static_cast<int>(sw::rules::Direction::Down) == static_cast<int>(sw::SwipeDirection::Down) &&
        static_cast<int>(sw::rules::Direction::Left) == static_cast<int>(sw::SwipeDirection::Left) &&
        static_cast<int>(sw::rules::Direction::Right) == static_cast<int>(sw::SwipeDirection::Right),
    "moves are named from the input's direction table");
const char* DirectionName(sw::rules::Direction d) {
    return sw::SwipeName(static_cast<sw::SwipeDirection>(d));
}

template <class T>
Fields FieldsOf(const Tarn::IEventParams& e) {
    return EventFields(static_cast<const T&>(e));
}

}  // namespace

// One callable for every record type: what differs is the name and the fields' reader.
struct GameWatch::RecordEvent {
    GameWatch* watch;
    const char* name;
    Fields (*fields)(const Tarn::IEventParams&);
    void operator()(const Tarn::IEventParams& e) const {
        Fields f;
        f["name"] = name;
        f.update(fields(e));
        watch->record_("event", f);
    }
};

GameWatch::GameWatch(int32_t listener, unsigned what, Record record)
    : listener_(listener), what_(what), record_(std::move(record)) {
    if (what_ & Events)
        ForEachEvent([this]<class T>(const char* name) {
            Tarn::EventDispatcher::Instance()->AddRecordListener<T>(listener_,
                                                                    RecordEvent{this, name, &FieldsOf<T>});
        });
    if (what_ & Board) {
        spawned_ = BoardWatch().spawned.Connect([this](int level, int number) {
            record_("spawn", {{"level", level}, {"template", number}});
        });
        moved_ = BoardWatch().moved.Connect([this](const MoveRecord& m) {
            record_("move", {{"dir", DirectionName(m.direction)},
                             {"steps", m.steps},
                             {"stacks", m.stacks},
                             {"counter", m.counter}});
        });
        deadEnd_ = BoardWatch().deadEnd.Connect([this] { record_("dead_end", Fields::object()); });
        hinted_ = BoardWatch().hinted.Connect([this](sw::rules::Direction d) {
            record_("hint", {{"move", DirectionName(d)}});
        });
    }
    if (what_ & Panels)
        panels_ = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
            record_("panel", {{"name", panel.TypeName()},
                              {"action", change == PanelSignal::Change::Shown ? "show" : "hide"}});
        });
}

GameWatch::~GameWatch() {
    if (what_ & Events)
        ForEachEvent([this]<class T>(const char*) {
            Tarn::EventDispatcher::Instance()->RemoveListener<T>(listener_);
        });
}
