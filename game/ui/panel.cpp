// Panel show/hide and the signal that reports them.
#include "game/ui/panel.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

void Panel::Show(const PanelData&, bool duplicatedCopy) {
    duplicated = duplicatedCopy;
    gameObject()->SetActive(true);
    PanelSignal::Emit(*this, PanelSignal::Change::Shown);
}

void Panel::Hide(const PanelData&) {
    if (duplicated) sw::Destroy(gameObject());
    else gameObject()->SetActive(false);
    PanelSignal::Emit(*this, PanelSignal::Change::Hidden);
}

void Panel::Back() {
    if (PhysicBackEnable()) Hide();
}

namespace {

struct SlotEntry {
    int64_t id;
    std::shared_ptr<const PanelSignal::Slot> slot;
};

std::vector<SlotEntry>& Slots() {
    static std::vector<SlotEntry> slots;
    return slots;
}

}  // namespace

PanelSignal::Connection PanelSignal::Connect(Slot slot) {
    static int64_t nextId = 0;
    const int64_t id = ++nextId;
    Slots().push_back({id, std::make_shared<const Slot>(std::move(slot))});
    return Connection(id);
}

void PanelSignal::Emit(const Panel& panel, Change change) {
    // A snapshot, so slots may come and go while it runs; a slot removed meanwhile is skipped.
    const std::vector<SlotEntry> snapshot = Slots();
    for (const auto& entry : snapshot) {
        bool live = false;
        for (const auto& e : Slots()) live = live || e.id == entry.id;
        if (live) (*entry.slot)(panel, change);
    }
}

PanelSignal::Connection& PanelSignal::Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        Disconnect();
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void PanelSignal::Connection::Disconnect() {
    if (id_ == 0) return;
    std::erase_if(Slots(), [this](const SlotEntry& e) { return e.id == id_; });
    id_ = 0;
}
