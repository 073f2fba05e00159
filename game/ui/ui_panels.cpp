// The panel stack's operations, shared by every concrete manager.
#include "game/ui/ui_panels.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/read_file.h"
#include "engine/resources/resources.h"

namespace {

// The first Panel on the object that is of the asked type and bears the name.
Panel* PanelOn(const sw::GameObject& go, const std::string& className, bool (*isType)(const Panel&)) {
    for (const auto& c : go.components()) {
        auto* p = sw::KindCast<Panel>(c.get());
        if (p && p->IsAlive() && className == p->TypeName() && isType(*p)) return p;
    }
    return nullptr;
}

// "folder/name": joined in one place, with no argument list built at each call.
std::string Joined(const std::string& folder, const std::string& name) {
    std::string out = folder;
    out += '/';
    out += name;
    return out;
}

}  // namespace

Panel* PanelStack::GetPanel(const std::string& className, TypeTest isType) {
    for (const auto& entry : panels)
        if (Panel* p = entry.Get(); p && className == p->TypeName()) return p;

    const std::string path = Joined(TemplateFolder, className);
    std::shared_ptr<sw::Template> tpl;
    // An absent file is the expected case while a panel is not authored yet: one line, ours.
    if (sw::FileReadable(sw::Resources::FilePath(path))) tpl = sw::Resources::Load<sw::Template>(path);
    sw::GameObject* copy = tpl ? sw::Instantiate(tpl, transform()) : nullptr;
    if (!copy) {
        sw::Log::Error("[Menu] Panel template not found: {0}", Joined(sw::Resources::Root(), path));
        return nullptr;
    }
    Panel* panel = PanelOn(*copy, className, isType);
    if (!panel) {
        sw::Log::Error("[Menu] {0} is not assign", className);
        return nullptr;
    }
    panels.emplace_back(panel);
    return panel;
}

void PanelStack::PreloadTemplates() {
    // The first frames are the start-up's: they show the board before anything is read ahead.
    constexpr int kFirstCall = 3;
    if (preloadDone_ || ++preloadCalls_ < kFirstCall || !sw::Input::Quiet()) return;
    if (!toPreload_.empty()) {
        if (sw::Resources::Preload<sw::Template>(Joined(TemplateFolder, toPreload_.back())))
            toBuild_.insert(toBuild_.begin(), std::move(toPreload_.back()));
        toPreload_.pop_back();
        return;
    }
    if (!toBuild_.empty()) {
        BuildAhead(toBuild_.back());
        toBuild_.pop_back();
        return;
    }
    preloadDone_ = true;
    toPreload_.shrink_to_fit();
    toBuild_.shrink_to_fit();
}

void PanelStack::ReadAhead(std::initializer_list<const char*> classNames) {
    toPreload_.clear();
    // Taken from the back: in the order given.
    for (auto name = std::rbegin(classNames); name != std::rend(classNames); ++name)
        toPreload_.emplace_back(*name);
    toBuild_.clear();
    preloadDone_ = false;
}

void PanelStack::BuildAhead(const std::string& className) {
    for (const auto& entry : panels)
        if (Panel* p = entry.Get(); p && className == p->TypeName()) return;
    auto tpl = sw::Resources::Load<sw::Template>(Joined(TemplateFolder, className));
    sw::GameObject* copy = tpl ? sw::InstantiateInactive(*tpl, transform()) : nullptr;
    if (!copy) return;  // the first show tries again and says why
    Panel* panel = PanelOn(*copy, className, [](const Panel&) { return true; });
    if (!panel) {
        sw::DestroyImmediate(copy);  // left for the first show to report
        return;
    }
    panels.emplace_back(panel);
    panel->BuildAhead();
}

void PanelStack::DropDestroyed() {
    std::erase_if(activing, [](const sw::Handle<Panel>& h) { return !h; });
}

void PanelStack::Left(const Panel& panel) {
    if (&panel == pausing_) return;
    std::erase_if(activing, [&panel](const sw::Handle<Panel>& h) { return h.Get() == &panel; });
}

Panel* PanelStack::Top() const {
    for (auto it = activing.rbegin(); it != activing.rend(); ++it)
        if (Panel* p = it->Get()) return p;
    return nullptr;
}

bool PanelStack::Activing(const Panel* panel) const {
    if (!panel || !panel->IsAlive()) return false;
    return std::any_of(activing.begin(), activing.end(),
                       [panel](const sw::Handle<Panel>& h) { return h.Get() == panel; });
}

Panel* PanelStack::ShowPanel(const std::string& className, TypeTest isType, const PanelData& data,
                             ShowType showType) {
    Panel* target = GetPanel(className, isType);
    if (!target) return nullptr;
    DropDestroyed();
    bool copied = false;
    if (Activing(target)) {
        if (showType != ShowType::Duplicate) {
            // A paused panel shown again comes back in place.
            target->Show(data, false);
            return target;
        }
        sw::GameObject* copy = sw::Instantiate(target->gameObject(), transform());
        Panel* copyPanel = copy ? PanelOn(*copy, className, isType) : nullptr;
        if (!copyPanel) {
            sw::Log::Error("[Menu] {0} could not be copied", className);
            if (copy) sw::Destroy(copy);
            return nullptr;
        }
        target = copyPanel;
        copied = true;
    }
    if (Panel* top = Top()) {
        if (showType == ShowType::PauseCurrent) {
            pausing_ = top;
            top->Hide();
            pausing_ = nullptr;
        } else if (showType == ShowType::DissmissCurrent) {
            activing.pop_back();
            top->Hide();
        }
    }
    target->stack_ = this;
    target->Show(data, copied);
    activing.emplace_back(target);
    return target;
}

void PanelStack::HidePanel(const std::string& className, const PanelData&) {
    DropDestroyed();
    Panel* top = Top();
    if (!top) return;
    if (className != top->TypeName()) {
        sw::Log::Error("[Menu] {0} is not in current activing!", className);
        return;
    }
    activing.pop_back();
    top->Hide();
    if (Panel* below = Top()) below->Show({}, false);
}

void PanelStack::HideAll() {
    DropDestroyed();
    // Walk a copy: a panel's Hide may show or hide others.
    const auto shown = activing;
    activing.clear();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (Panel* p = it->Get()) p->Hide();
}

void PanelStack::Back() {
    DropDestroyed();
    Panel* top = Top();
    if (!top || !top->PhysicBackEnable()) return;
    activing.pop_back();
    top->Back();
    if (Panel* below = Top()) below->Show({}, false);
}
