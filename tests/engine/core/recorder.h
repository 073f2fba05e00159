// A Behaviour that writes every lifecycle call to a shared journal, with
// optional actions so a case can create or destroy objects from a callback.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace sw::test {

using Journal = std::vector<std::string>;

class Recorder : public Behaviour {
    SW_COMPONENT(Recorder)
public:
    Recorder(Journal* j, std::string tag) : journal(j), tag(std::move(tag)) {}
    Journal* journal;
    std::string tag;
    std::function<void(Recorder&)> onAwake, onStart, onUpdate, onDestroy;

    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnApplicationPause(bool p) override { Note(p ? "Pause:1" : "Pause:0"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus:1" : "Focus:0"); }

private:
    void Note(const char* what) { journal->push_back(tag + "." + what); }
};

}  // namespace sw::test
