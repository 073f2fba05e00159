// Avatar.
#include "game/gameplay/player.h"

#include <algorithm>

#include "engine/core/random.h"
#include "game/framework/event_dispatcher.h"
#include "game/gameplay/gameplay_host.h"
#include "game/progress/player_data.h"

namespace {
// An index out of range falls back to the first entry, not the nearest: 7 of 5 gives 0. An empty
// list gives 0 too, so callers must check for that before indexing.
int ClampIndex(int i, size_t size) {
    return (i >= 0 && static_cast<size_t>(i) < size) ? i : 0;
}
}  // namespace

// Subscribes to the two change events, then applies the stored skin and trail, so the avatar looks
// right before any event arrives.
void Player::Start() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->AddListener<EventKey::ChangeSkin>(this, &Player::OnChangeSkin);
    bus->AddListener<EventKey::ChangeTrail>(this, &Player::OnChangeTrail);
    ActiveSkin();
    ActiveTrail();
}

// Mirrors Start pair by pair; the bus was given this object as the listener, so each listener
// added there must be removed here.
void Player::OnDestroy() {
    auto bus = Tarn::EventDispatcher::Instance();
    bus->RemoveListener<EventKey::ChangeSkin>(this, &Player::OnChangeSkin);
    bus->RemoveListener<EventKey::ChangeTrail>(this, &Player::OnChangeTrail);
}

void Player::SetStart(int currentStack_) {
    ShowColumn(currentStack_);
}
// The argument is the new total, not the number gained: a column of 3 that picks up 2 needs
// AddStack(5).
void Player::AddStack(int stack) {
    ShowColumn(stack);
}

// Lays out the column from the ground up and sets the body at the height of the last cube shown.
// Three cubes stand at 0, 1 and 2 spacings, and the body goes to 2.
void Player::ShowColumn(int n) {
    // The full count is kept even when there are fewer cubes to show, since PlaceStack counts down
    // from it. A negative count becomes 0.
    currentStack = std::max(n, 0);
    const int shown = std::min(currentStack, static_cast<int>(cubes.size()));
    float h = 0;
    float top = 0;
    for (int i = 0; i < shown; ++i) {
        if (auto* cube = cubes[static_cast<size_t>(i)].Get()) {
            cube->SetActive(true);
            cube->transform()->SetLocalPosition({0, h, 0});
            top = cube->transform()->localPosition().y;
        }
        // The height grows for an empty handle too, so a missing cube leaves a gap and the others
        // keep their places.
        h += kCubeSpacing;
    }
    // Within a level the column only grows, so these are hidden already; hiding
    // them keeps a lower height (AddStack(0) after a 1-cube pick-up) truthful.
    for (size_t i = static_cast<size_t>(shown); i < cubes.size(); ++i)
        if (auto* cube = cubes[i].Get()) cube->SetActive(false);
    SetBodyHeight(top);
}

void Player::PlaceStack() {
    if (auto* h = GameplayHost::Current()) h->PlaySound(GameplayHost::Sound::Place);
    if (currentStack <= 0) return;
    // With 5 cubes and a count of 8, three calls bring the count to 5 and hide nothing; the fourth
    // hides cubes[4].
    --currentStack;
    // While the column stands for more cubes than it has, the top cube stays.
    if (currentStack >= static_cast<int>(cubes.size())) return;
    if (auto* cube = cubes[static_cast<size_t>(currentStack)].Get()) {
        cube->SetActive(false);
        SetBodyHeight(cube->transform()->localPosition().y);
    }
}

void Player::SetBodyHeight(float y) {
    if (auto* body = playerObj.Get()) {
        sw::Vec3 p = body->transform()->localPosition();
        body->transform()->SetLocalPosition({p.x, y, p.z});
    }
}

// Null when there are no skins or the handle is empty, so each caller tests the result.
sw::GameObject* Player::ActiveSkinModel() const {
    return charSkins.empty() ? nullptr
                             : charSkins[static_cast<size_t>(ClampIndex(id, charSkins.size()))].Get();
}

void Player::FaceCurrentDirection() {
    if (auto* skin = ActiveSkinModel()) skin->transform()->SetEulerAngles(curDir);
}

// Sets all three flags every time, so the previous pose is always cleared.
void Player::SetPose(bool dash, bool idle1, bool idle2) {
    if (auto* a = animator.Get()) {
        a->SetBool("Dash", dash);
        a->SetBool("Idle1", idle1);
        a->SetBool("Idle2", idle2);
    }
}

// The direction is a set of Euler angles, not a movement vector. Body and skin return to the
// centre of the avatar, but the body keeps its height, which belongs to the column.
void Player::OnAnimMove(sw::Vec3 direction) {
    if (auto* body = playerObj.Get())
        body->transform()->SetLocalPosition({0, body->transform()->localPosition().y, 0});
    if (auto* skin = ActiveSkinModel()) {
        skin->transform()->SetLocalPosition({0, 0, 0});
        skin->transform()->SetEulerAngles(direction);
    }
    // Remembered even when no skin is shown, because the idle, lose and win poses turn the skin by
    // it.
    curDir = direction;
    SetPose(true, false, false);
}

void Player::OnAnimIdle() {
    if (auto* body = playerObj.Get())
        body->transform()->SetLocalPosition({0, body->transform()->localPosition().y, 0});
    if (auto* skin = ActiveSkinModel()) {
        skin->transform()->SetEulerAngles(curDir);
        skin->transform()->SetLocalPosition({0, 0, 0});
    }
    // Relies on Range leaving out its upper bound: 0 or 1 picks one idle pose, while a 2 would set
    // neither flag.
    const int r = sw::Random::Range(0, 2);
    SetPose(false, r == 0, r == 1);
}

void Player::OnAnimLose() {
    if (auto* h = GameplayHost::Current()) h->PlaySound(GameplayHost::Sound::Lose);
    FaceCurrentDirection();
    SetPose(false, true, false);
    if (auto* a = animator.Get()) a->SetTrigger("Lose");
}

void Player::SetWin() {
    if (auto* p = particle.Get()) p->Play();
    OnAnimWin();
}

void Player::OnAnimWin() {
    if (auto* h = GameplayHost::Current()) h->PlaySound(GameplayHost::Sound::Win);
    FaceCurrentDirection();
    // The number indexes the three trigger names below, so the bound and the array size must
    // change together.
    const int r = sw::Random::Range(0, 3);
    SetPose(false, true, false);
    static const char* const kWinTriggers[3] = {"Win1", "Win2", "Win3"};
    if (auto* a = animator.Get()) a->SetTrigger(kWinTriggers[r]);
}

void Player::ActiveSkin() {
    // id has to be set first, as ActiveSkinModel picks the model by it.
    id = ClampIndex(PlayerData::GetCurrentSkin(), charSkins.size());
    for (size_t i = 0; i < charSkins.size(); ++i)
        if (auto* skin = charSkins[i].Get()) skin->SetActive(static_cast<int>(i) == id);
    auto* skin = ActiveSkinModel();
    // Each skin brings its own animator, so the handle is fetched again on every change; without a
    // skin it becomes null and the poses do nothing.
    animator = skin ? skin->GetComponentInChildren<sw::Animator>(true) : nullptr;
}

void Player::ActiveTrail() {
    // A stored trail beyond the list falls back to the first one, so some trail is chosen whenever
    // the list isn't empty.
    const int trail = ClampIndex(PlayerData::GetCurrentTrail(), trails.size());
    for (size_t i = 0; i < trails.size(); ++i)
        if (auto* t = trails[i].Get()) t->SetActive(static_cast<int>(i) == trail);
}
