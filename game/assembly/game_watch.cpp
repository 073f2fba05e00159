// Game watch: one bus listener per event type, the board's signals and the panels' signal.
#include "game/assembly/game_watch.h"

#include "engine/input/input.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/gameplay_observer.h"
#include "game/ui/panel.h"

namespace {

using Fields = sw::Json;

// The one field an event's record carries besides its name, if any. Records are
// built field by field: a braced Json per pair costs code at every record.
struct EventField {
    // A null key marks an event without a field; RecordEvent tests it and then leaves the value
    // alone.
    const char* key = nullptr;
    Fields value;
};
// The fallback for events without an overload of their own. An exact non-template overload is
// preferred over it, so a new event type that carries data but gets no overload still compiles and
// is recorded by name alone.
template <class T>
EventField FieldOf(const T&) {
    return {};
}
EventField FieldOf(const EventKey::StartNewLevel& e) {
    return {"levelStart", e.levelStart};
}
EventField FieldOf(const EventKey::ShowResult& e) {
    return {"isWin", e.isWin};
}
EventField FieldOf(const EventKey::CoinChange& e) {
    return {"numberChange", e.numberChange};
}
EventField FieldOf(const EventKey::ChangeSkin& e) {
    return {"skinId", e.skinId};
}
EventField FieldOf(const EventKey::ChangeTrail& e) {
    return {"trailId", e.trailId};
}
EventField FieldOf(const EventKey::PreviewChar& e) {
    return {"id", e.id};
}

// The constructor and the destructor both walk this one list, so what is added is also what is
// removed. An event type missing from it is not recorded. The type is passed as an explicit
// template argument, so the callable must be a templated lambda.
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
// The cast between the two enums holds only while their values agree, which the assertion above
// enforces at build time.
const char* DirectionName(sw::rules::Direction d) {
    return sw::SwipeName(static_cast<sw::SwipeDirection>(d));
}

// Brings every reader to one signature, so RecordEvent can keep a plain function pointer. The bus
// must deliver a record that really is a T, as the cast is unchecked. Keep this below the
// overloads: one declared after it would not be found, and the empty fallback would be used
// without any error.
template <class T>
EventField FieldOf(const Tarn::IEventParams& e) {
    return FieldOf(static_cast<const T&>(e));
}

}  // namespace

// One callable for every record type: what differs is the name and the fields' reader.
struct GameWatch::RecordEvent {
    // A plain pointer, valid because the watch takes its listeners off the bus in its destructor.
    GameWatch* watch;
    const char* name;
    EventField (*field)(const Tarn::IEventParams&);
    void operator()(const Tarn::IEventParams& e) const {
        Fields f;
        f["name"] = name;
        EventField extra = field(e);
        if (extra.key) f[extra.key] = std::move(extra.value);
        watch->record_("event", f);
    }
};

// The listeners capture this, so a watch must stay at one address for its whole life. The mask is
// kept in a member because the destructor needs it to know whether the bus was joined.
GameWatch::GameWatch(int32_t listener, unsigned what, Record record)
    : listener_(listener), what_(what), record_(std::move(record)) {
    if (what_ & Events)
        ForEachEvent([this]<class T>(const char* name) {
            // Taking the address of FieldOf<T> picks the overload that accepts IEventParams, since
            // only that one fits the pointer type in RecordEvent.
            Tarn::EventDispatcher::Instance()->AddRecordListener<T>(listener_,
                                                                    RecordEvent{this, name, &FieldOf<T>});
        });
    if (what_ & Board) {
        spawned_ = BoardWatch().spawned.Connect([this](int level, int number) {
            Fields f;
            f["level"] = level;
            f["template"] = number;
            record_("spawn", f);
        });
        moved_ = BoardWatch().moved.Connect([this](const MoveRecord& m) {
            Fields f;
            f["dir"] = DirectionName(m.direction);
            f["steps"] = m.steps;
            f["stacks"] = m.stacks;
            f["counter"] = m.counter;
            record_("move", f);
        });
        // A dead end has nothing to add, so an explicit empty object is passed where the other
        // records fill in fields.
        deadEnd_ = BoardWatch().deadEnd.Connect([this] { record_("dead_end", Fields::object()); });
        hinted_ = BoardWatch().hinted.Connect([this](sw::rules::Direction d) {
            Fields f;
            f["move"] = DirectionName(d);
            record_("hint", f);
        });
    }
    if (what_ & Panels)
        panels_ = PanelSignal::Connect([this](const Panel& panel, PanelSignal::Change change) {
            Fields f;
            f["name"] = panel.TypeName();
            // Every change other than Shown is written as a hide, so a new kind of change would
            // need its own name here.
            f["action"] = change == PanelSignal::Change::Shown ? "show" : "hide";
            record_("panel", f);
        });
}

// The bus knows this watch by its listener number and not by a held connection, so each event type
// has to be removed by hand, under the same mask test as when it was added.
GameWatch::~GameWatch() {
    if (what_ & Events)
        ForEachEvent([this]<class T>(const char*) {
            Tarn::EventDispatcher::Instance()->RemoveListener<T>(listener_);
        });
}
