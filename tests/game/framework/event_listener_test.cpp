// The listener components: subscriptions that follow enabling or destruction.
#include "game/framework/event_listener.h"

#include <gtest/gtest.h>

#include "tests/game/framework/framework_fixture.h"

namespace {

class EventListenerTest : public fwtest::EngineTest {
protected:
    int first = 0, second = 0;
    void Gold() { Tarn::EventDispatcher::Instance()->Dispatch(EventKey::NotEnoughGold{}); }
    void Bind(Tarn::Observer::EventListenerBase* c, int* counter) {
        static const int tag = 0;
        c->SetListener<EventKey::NotEnoughGold>(Tarn::ListenerIdentity::Of(counter, &tag),
                                                [counter] { ++*counter; });
    }
};

TEST_F(EventListenerTest, DisableListenerFollowsEnabling) {
    auto* c = NewObject("Holder")->AddComponent<Tarn::EvenDisableListener>();
    Bind(c, &first);
    Gold();
    c->SetEnabled(false);
    Gold();
    c->SetEnabled(true);
    Gold();
    EXPECT_EQ(first, 2);
    // An inactive object is a disabling too.
    c->gameObject()->SetActive(false);
    Gold();
    EXPECT_EQ(first, 2);
}

TEST_F(EventListenerTest, DestroyListenerLastsUntilDestroyed) {
    sw::GameObject* go = NewObject("Holder");
    Bind(go->AddComponent<Tarn::EventDestroyListener>(), &first);
    go->GetComponent<Tarn::EventDestroyListener>()->SetEnabled(false);  // enabling does not matter
    Gold();
    engine->DestroyImmediate(go);
    Gold();
    EXPECT_EQ(first, 1);
}

// A second SetListener drops the first switch unused: the first callback stays subscribed.
TEST_F(EventListenerTest, SecondSetListenerReplacesOnlyTheSwitch) {
    sw::GameObject* go = NewObject("Holder");
    auto* c = go->AddComponent<Tarn::EvenDisableListener>();
    Bind(c, &first);
    Bind(c, &second);
    Gold();
    c->SetEnabled(false);
    Gold();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

}  // namespace
