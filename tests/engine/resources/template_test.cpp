// Templates, scenes and copies of live objects: authored fields and
// references arrive intact, nested templates take their patches, the whole
// copy awakes before any of it starts, and copies remap internal references.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/resources/probe.h"

using namespace sw;
using sw::test::Probe;

namespace {

// Members declared on a base, as the panels' and the shop lists' shared fields are.
class ProbeChild : public Probe {
    SW_COMPONENT(ProbeChild)
public:
    // Declared here, while count, label and Hit come from Probe; a registration of this type has
    // to mix members of both classes.
    std::vector<float> weights;
    void Reset() { weights.clear(); }
};

using FieldShape = std::tuple<std::string, const FieldKind*, std::ptrdiff_t>;
using MethodShape = std::pair<std::string, void (Component::*)()>;

// Reduces a type's registration to values that can be compared: names, kinds, offsets and method
// pointers. Kinds compare by address and the vectors by position, so two shapes are equal only if
// the order matches as well. The result is a copy and stays valid when the type is registered
// again.
std::pair<std::vector<FieldShape>, std::vector<MethodShape>> Shape(const ComponentTypeInfo& info) {
    std::pair<std::vector<FieldShape>, std::vector<MethodShape>> out;
    for (const FieldInfo& f : info.fields) out.first.emplace_back(f.name, f.kind, f.member);
    for (const MethodInfo& m : info.methods) out.second.emplace_back(m.name, m.method);
    return out;
}

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetStderr(false);
        RegisterEngineTypes();
        // The last test registers Probe anew without fields, so no test may count on the entry
        // left by another.
        Probe::Register();
        Resources::SetRoot(STACKWAY_FIXTURES_DIR "/engine/assets");
        // The journal is a static shared by the whole program; lines from an earlier test would
        // spoil the counts of 3 and 6 below.
        Probe::Journal().clear();
    }
    void TearDown() override { Log::SetStderr(true); }

    // The path is relative to `go`, as in "Row/Tile0". Returns null when nothing is there, so
    // check the result before using it.
    GameObject* Child(GameObject* go, const std::string& path) {
        Transform* t = go->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }
    // Direct children only, in sibling order, so that one comparison checks their number, names
    // and order.
    static std::vector<std::string> ChildNames(GameObject* go) {
        std::vector<std::string> out;
        for (Transform* t : go->transform()->children()) out.push_back(t->gameObject()->Name());
        return out;
    }

    Engine engine;
};

TEST_F(TemplateTest, RoundTripKeepsFieldsReferencesPatchesAndOrder) {
    GameObject* parent = engine.activeScene().CreateGameObject("Parent");
    GameObject* board = Instantiate(Resources::Load<Template>("Templates/Board"), parent->transform());
    ASSERT_NE(board, nullptr) << (Resources::LastError() ? Resources::LastError()->ToString() : "");
    EXPECT_EQ(board->transform()->parent(), parent->transform());
    EXPECT_EQ(board->transform()->localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(board->transform()->localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(board->transform()->localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(ChildNames(board), (std::vector<std::string>{"Row", "Pick"}));
    EXPECT_EQ(ChildNames(Child(board, "Row")), (std::vector<std::string>{"Tile0", "Tile1"}));

    auto* p = board->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->speed, 1.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "board");
    EXPECT_EQ(p->cell, Vec2(1, 2));
    EXPECT_EQ(p->offset, Vec3(1, 2, 3));
    EXPECT_EQ(p->tint, (Color{0, 0.5f, 1, 1}));
    GameObject* tile0 = Child(board, "Row/Tile0");
    GameObject* tile1 = Child(board, "Row/Tile1");
    GameObject* pick = Child(board, "Pick");
    // The checks below dereference all three, so a missing one must end the test here.
    ASSERT_TRUE(tile0 && tile1 && pick);
    // Tile1 is inactive, as checked further down; a reference to an inactive object resolves all
    // the same.
    EXPECT_EQ(p->other.Get(), tile1);
    // A handle to a component is authored as an object path too, and ends up at that object's
    // Probe.
    EXPECT_EQ(p->peer.Get(), tile0->GetComponent<Probe>());
    ASSERT_EQ(p->list.size(), 4u);
    // Entries keep their places: a tile, the root itself, an object inside the nested template,
    // and an empty handle that still counts towards the size of 4.
    EXPECT_EQ(p->list[0].Get(), tile0);
    EXPECT_EQ(p->list[1].Get(), board);
    EXPECT_EQ(p->list[2].Get(), Child(board, "Pick/Cube1"));
    EXPECT_FALSE(p->list[3]);
    ASSERT_NE(p->material, nullptr);
    EXPECT_EQ(p->material->shader, "unlit");
    // An alpha byte of 128 gives 128/255, about 0.502; the tolerance is tight enough to tell it
    // from 0.5.
    EXPECT_NEAR(p->material->color.a, 128.0f / 255.0f, 1e-6);
    // One asset, shared by every field that names it.
    auto* mesh = board->GetComponent<MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    // Compares pointers: two equal but separate materials would fail.
    EXPECT_EQ(mesh->material, p->material);
    EXPECT_FALSE(mesh->enabled());
    EXPECT_EQ(mesh->mesh, "tile");

    // The binding sits on the board but its target is Tile0, so the hit is counted there.
    p->action.Invoke();
    EXPECT_EQ(tile0->GetComponent<Probe>()->hits, 1);
    EXPECT_FALSE(tile1->activeSelf());

    // The nested instance: renamed, placed, patched; its own references resolve
    // inside it, the patch's from the outer root; extra children go last.
    EXPECT_EQ(pick->transform()->localPosition(), Vec3(0, 0, 3));
    EXPECT_EQ(ChildNames(pick), (std::vector<std::string>{"Cube0", "Cube1", "Extra"}));
    auto* pp = pick->GetComponent<Probe>();
    EXPECT_EQ(pp->count, 3);
    EXPECT_EQ(pp->label, "pick");
    EXPECT_EQ(pp->other.Get(), Child(pick, "Cube0"));
    EXPECT_EQ(pp->peer.Get(), tile0->GetComponent<Probe>());
    // Row comes before Pick, so this reference points forward, to an object later in the
    // hierarchy.
    EXPECT_EQ(tile1->GetComponent<Probe>()->other.Get(), pick);
}

TEST_F(TemplateTest, EveryAwakeOfTheCopyRunsBeforeAnyStart) {
    Instantiate(Resources::Load<Template>("Templates/Board"));
    // Awake already sees resolved references; the inactive Tile1 stays asleep.
    auto awake = Probe::Journal();
    // The board, Tile0 and Pick. `awake` is a copy taken before the frame, so later lines do not
    // get into it.
    EXPECT_EQ(awake.size(), 3u);
    for (auto& line : awake) EXPECT_EQ(line.rfind("Awake:", 0), 0u) << line;
    // Awake adds "+ref" only if `other` or `peer` is set at that moment, which proves that
    // references are resolved before it runs.
    EXPECT_NE(std::find(awake.begin(), awake.end(), "Awake:board+ref"), awake.end());
    EXPECT_NE(std::find(awake.begin(), awake.end(), "Awake:pick+ref"), awake.end());

    // Start waits for a frame, whereas Awake has already run inside Instantiate.
    engine.Frame(1.0 / 60);
    auto& j = Probe::Journal();
    // Three Awakes and three Starts. The loop reads up to index 5, so a shorter journal has to
    // stop the test.
    ASSERT_EQ(j.size(), 6u);
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(j[i].rfind("Start:", 0), 0u) << j[i];
}

TEST_F(TemplateTest, ACopyBuiltInactiveSleepsUntilActivatedThenWakesAsOne) {
    auto board = Resources::Load<Template>("Templates/Board");
    GameObject* go = InstantiateInactive(*board);
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->activeSelf());
    // A frame passes while the copy is inactive, to show that neither Awake nor Start slips
    // through.
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(Probe::Journal().empty());

    // The Awakes run before SetActive returns, giving 3 lines; the Starts follow in the next
    // frame, giving 6.
    go->SetActive(true);
    EXPECT_EQ(Probe::Journal().size(), 3u);  // as a plain copy: the inactive Tile1 stays asleep
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Probe::Journal().size(), 6u);
}

TEST_F(TemplateTest, CopyOfALiveObjectRemapsReferencesInsideIt) {
    // Serves twice: as a reference target outside the board, and as the parent of the copy.
    GameObject* outside = engine.activeScene().CreateGameObject("Outside");
    GameObject* board = Instantiate(Resources::Load<Template>("Templates/Board"));
    ASSERT_NE(board, nullptr);
    auto* p = board->GetComponent<Probe>();
    p->count = 42;  // live value, not the authored one
    // Becomes the fifth entry, index 4, the one reference in the list that leads out of the
    // hierarchy.
    p->list.push_back(outside);
    p->hits = 5;  // unregistered: not copied

    GameObject* copy = Instantiate(board, outside->transform());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, board);
    EXPECT_EQ(copy->transform()->parent(), outside->transform());
    EXPECT_EQ(ChildNames(copy), ChildNames(board));
    EXPECT_EQ(ChildNames(Child(copy, "Pick")), (std::vector<std::string>{"Cube0", "Cube1", "Extra"}));
    EXPECT_EQ(copy->transform()->localScale(), Vec3(2, 2, 2));

    auto* c = copy->GetComponent<Probe>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 42);
    EXPECT_EQ(c->hits, 0);
    // Must be the copy's own Tile1; a plain copy of the handle would still lead to the board's.
    EXPECT_EQ(c->other.Get(), Child(copy, "Row/Tile1"));
    EXPECT_EQ(c->peer.Get(), Child(copy, "Row/Tile0")->GetComponent<Probe>());
    ASSERT_EQ(c->list.size(), 5u);
    // The board's entry for itself now means the copy's root.
    EXPECT_EQ(c->list[1].Get(), copy);
    EXPECT_EQ(c->list[4].Get(), outside);  // outside the copied hierarchy: kept
    EXPECT_EQ(c->material, p->material);
    EXPECT_FALSE(copy->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(Child(copy, "Row/Tile1")->activeSelf());

    // The target of a binding is remapped like any other reference: the copy's Tile0 takes the hit
    // and the board's stays at 0.
    c->action.Invoke();
    EXPECT_EQ(Child(copy, "Row/Tile0")->GetComponent<Probe>()->hits, 1);
    EXPECT_EQ(Child(board, "Row/Tile0")->GetComponent<Probe>()->hits, 0);
}

TEST_F(TemplateTest, BuildSettingsRegisterScenesThatResolveFromTheirRoots) {
    ASSERT_TRUE(RegisterBuildScenes());
    engine.LoadSceneNow(1);
    // Fetched after the load, since the active scene is a different one from here on.
    Scene& s = engine.activeScene();
    EXPECT_EQ(s.name(), "Home");
    GameObject* gm = s.Find("GameManager");
    GameObject* hud = s.Find("Canvas/HUD");
    ASSERT_TRUE(gm && hud);
    // The two objects stand under different roots and refer to each other, so neither path could
    // be resolved from its own root alone.
    EXPECT_EQ(gm->GetComponent<Probe>()->other.Get(), hud);
    EXPECT_EQ(hud->GetComponent<Probe>()->peer.Get(), gm->GetComponent<Probe>());
    hud->GetComponent<Probe>()->action.Invoke();
    EXPECT_EQ(gm->GetComponent<Probe>()->hits, 1);
}

TEST_F(TemplateTest, ATableRegistersWhatChainedCallsDoBaseMembersIncluded) {
    ComponentRegistry::Register<ProbeChild>()
        .Field("count", &Probe::count)
        .Field("label", &Probe::label)
        .Field("weights", &ProbeChild::weights)
        .Method("Hit", &Probe::Hit)
        .Method("Reset", &ProbeChild::Reset);
    // Taken before the table below registers the same name again, so there is something to compare
    // it with.
    const auto chained = Shape(*ComponentRegistry::Find("ProbeChild"));

    // Inherited members are named through ProbeChild here, while the chained calls above take them
    // from Probe; the offsets must come out the same.
    static constexpr FieldDecl kFields[] = {SW_FIELD(ProbeChild, count), SW_FIELD(ProbeChild, label),
                                            SW_FIELD(ProbeChild, weights)};
    static constexpr MethodDecl kMethods[] = {SW_METHOD(ProbeChild, Hit), SW_METHOD(ProbeChild, Reset)};
    // Probe is listed without fields or methods, which is why its entry is empty after this
    // registration.
    static constexpr ComponentDecl kTypes[] = {ComponentOf<ProbeChild>(kFields, kMethods),
                                               ComponentOf<Probe>()};
    ComponentRegistry::Register(kTypes);
    const ComponentTypeInfo* info = ComponentRegistry::Find("ProbeChild");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Shape(*info), chained);
    EXPECT_TRUE(Shape(*ComponentRegistry::Find("Probe")).first.empty());  // re-registered from its record

    // The offsets land on the members of a real object.
    auto src = info->create(), dst = info->create();
    // The cast holds because `info` describes ProbeChild, so create() yields one. `src` and `dst`
    // keep the objects alive to the end of the test.
    auto& from = static_cast<ProbeChild&>(*src);
    from.count = 4;
    from.label = "four";
    from.weights = {1, 2};
    // Copies through the registered entries alone, so a wrong offset or kind would show up in the
    // values checked below.
    for (const FieldInfo& f : info->fields) f.copy(*src, *dst, {});
    auto& to = static_cast<ProbeChild&>(*dst);
    EXPECT_EQ(to.count, 4);
    EXPECT_EQ(to.label, "four");
    EXPECT_EQ(to.weights, (std::vector<float>{1, 2}));
    // Reset is declared on ProbeChild but called through the type information, and must reach this
    // very object.
    info->FindMethod("Reset")->call(to);
    EXPECT_TRUE(to.weights.empty());
}

}  // namespace
