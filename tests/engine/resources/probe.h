// A component with one field of every authored kind, for the loader tests.
// Its Awake and Start write to a shared journal so order can be checked.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/resources/resources.h"

namespace sw::test {

class Probe : public Behaviour {
    SW_COMPONENT(Probe)
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec2 cell;
    Vec3 offset;
    Color tint;
    Handle<GameObject> other;
    Handle<Probe> peer;
    std::vector<Handle<GameObject>> list;
    std::shared_ptr<Material> material;
    MethodBinding action;
    int hits = 0;  // runtime state, not authored

    void Hit() { ++hits; }
    void Awake() override { Journal().push_back("Awake:" + label + (other || peer ? "+ref" : "")); }
    void Start() override { Journal().push_back("Start:" + label); }

    static std::vector<std::string>& Journal() {
        static std::vector<std::string> j;
        return j;
    }
    static void Register() {
        ComponentRegistry::Register<Probe>()
            .Field("count", &Probe::count)
            .Field("speed", &Probe::speed)
            .Field("flag", &Probe::flag)
            .Field("label", &Probe::label)
            .Field("cell", &Probe::cell)
            .Field("offset", &Probe::offset)
            .Field("tint", &Probe::tint)
            .Field("other", &Probe::other)
            .Field("peer", &Probe::peer)
            .Field("list", &Probe::list)
            .Field("material", &Probe::material)
            .Field("action", &Probe::action)
            .Method("Hit", &Probe::Hit);
    }
};

}  // namespace sw::test
