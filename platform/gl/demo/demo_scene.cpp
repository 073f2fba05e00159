// The demo board and its little rules: slide until blocked, fill tiles with
// cubes from the column, collect pick-ups, win with confetti, start over.
#include "platform/gl/demo/demo_scene.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/draw2d.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"

namespace sw::demo {
namespace {

// Far row first. '#' tile, 'S' start tile, digits a pick-up of that many cubes, 'W' wall, ' ' nothing.
const std::vector<std::string> kMap = {
    "WWWWWWW",
    "W#####W",
    "W#W#2#W",
    "W###W#W",
    "W#3###W",
    "W#W#W#W",
    "W#####W",
    "WS##2#W",
    "WWWWWWW",
};
// Cubes in the column after each Reset. The start tile comes already filled and costs none.
constexpr int kStartStack = 9;

// Takes 0xRRGGBB: 0x7fd6c2 gives 127, 214 and 194, each divided by 255, so about 0.50, 0.84 and
// 0.76.
Color Hex(unsigned v, float a = 1) {
    return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
            static_cast<float>(v & 255) / 255.0f, a};
}

// A place on the board: x runs right, y runs away from the viewer and becomes the world's z.
struct Cell {
    int x, y;
};

// Move settles a whole slide at once in the tiles' flags and `cell_`, while tweens and delayed
// calls bring the picture and `stack_` after it. Arrive then ends the slide and either frees the
// board for the next move or holds it with `over_` until Reset.
class DemoBoard : public Behaviour {
    SW_COMPONENT(DemoBoard)
public:
    bool autoplay = false;

    // Run once for a board, after the component is attached: it appends to `tiles_` and `cubes_`
    // without clearing them.
    void Build() {
        Transform* root = transform();
        int rows = static_cast<int>(kMap.size());
        fillMat_ = Material::Create(Hex(0x7fd6c2));
        tileMat_ = Material::Create(Hex(0xd9d3ea));
        auto wallMat = Material::Create(Hex(0xb9a7e6));
        auto wallTop = Material::Create(Hex(0xd3c6f4));
        auto pickMat = Material::Create(Hex(0xffc766));
        auto cubeMats = std::vector<std::shared_ptr<Material>>{Material::Create(Hex(0xff8fa3)), Material::Create(Hex(0xffb38a)),
                                                               Material::Create(Hex(0xffd86e))};
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < static_cast<int>(kMap[static_cast<size_t>(r)].size()); ++x) {
                char ch = kMap[static_cast<size_t>(r)][static_cast<size_t>(x)];
                // The map lists the far row first, so rows are flipped: of 9 rows, row 0 becomes y
                // = 8 and the row with 'S', row 7, becomes y = 1.
                int y = rows - 1 - r;
                if (ch == 'W') {
                    GameObject* w = gameObject()->scene()->CreateGameObject("Wall", root);
                    w->transform()->SetLocalPosition({static_cast<float>(x), 0.2f, static_cast<float>(y)});
                    w->transform()->SetLocalScale({0.96f, 0.8f, 0.96f});
                    auto* mr = w->AddComponent<MeshRenderer>();
                    mr->mesh = "cube";
                    mr->material = (x + y) % 2 ? wallMat : wallTop;
                    continue;
                }
                if (ch == ' ') continue;
                GameObject* t = gameObject()->scene()->CreateGameObject("Tile", root);
                t->transform()->SetLocalPosition({static_cast<float>(x), -0.1f, static_cast<float>(y)});
                auto* mr = t->AddComponent<MeshRenderer>();
                mr->mesh = "tile";
                mr->material = tileMat_;
                // Starts as a plain tile; the digit case below fills in `add` and `pickup` through
                // `tiles_.back()`, so nothing may be appended in between.
                tiles_.push_back({x, y, t, mr, false, 0, nullptr});
                if (ch == 'S') start_ = {x, y};
                if (ch >= '1' && ch <= '9') {
                    int n = ch - '0';
                    GameObject* p = gameObject()->scene()->CreateGameObject("Pickup", root);
                    p->transform()->SetLocalPosition({static_cast<float>(x), 0.1f, static_cast<float>(y)});
                    for (int i = 0; i < n; ++i) {
                        GameObject* c = gameObject()->scene()->CreateGameObject("Cube", p->transform());
                        // Cubes 0.09 high at steps of 0.1 leave a thin gap between them.
                        c->transform()->SetLocalPosition({0, 0.05f + 0.1f * static_cast<float>(i), 0});
                        c->transform()->SetLocalScale({0.62f, 0.09f, 0.62f});
                        auto* cm = c->AddComponent<MeshRenderer>();
                        cm->mesh = "cube";
                        cm->material = pickMat;
                    }
                    GameObject* label = gameObject()->scene()->CreateGameObject("Label", p->transform());
                    // The number floats above its own pile: for 3 cubes at 0.62.
                    label->transform()->SetLocalPosition({0, 0.1f * static_cast<float>(n) + 0.32f, 0});
                    auto* tm = label->AddComponent<TextMesh>();
                    tm->text = std::to_string(n);
                    tm->size = 0.32f;
                    tm->color = Hex(0xffffff);
                    tiles_.back().add = n;
                    tiles_.back().pickup = p;
                }
            }

        // The avatar: a column of cubes, the body on top, a skin model with an Animator, a trail.
        avatar_ = gameObject()->scene()->CreateGameObject("Player", root);
        GameObject* column = gameObject()->scene()->CreateGameObject("Cubes", avatar_->transform());
        column->transform()->SetLocalPosition({0, 0.05f, 0});
        // All cubes are made up front and switched on and off by SetStack. The map can give at
        // most 9 + 2 + 3 + 2 = 16, so 24 are enough.
        for (int i = 0; i < 24; ++i) {
            GameObject* c = gameObject()->scene()->CreateGameObject("Cube" + std::to_string(i), column->transform());
            c->transform()->SetLocalPosition({0, 0.1f * static_cast<float>(i), 0});
            c->transform()->SetLocalScale({0.7f, 0.09f, 0.7f});
            auto* cm = c->AddComponent<MeshRenderer>();
            cm->mesh = "cube";
            cm->material = cubeMats[static_cast<size_t>(i % 3)];
            c->SetActive(false);
            cubes_.push_back(c);
        }
        // The body hangs under the column and SetStack lifts it, which carries the skin and the
        // move counter along.
        body_ = gameObject()->scene()->CreateGameObject("PlayerObj", column->transform());
        GameObject* skin = gameObject()->scene()->CreateGameObject("Skin", body_->transform());
        skin->transform()->SetLocalScale({1.7f, 1.7f, 1.7f});
        // The animator sits on the skin, the node Move turns to face the way of travel. The
        // counter is the skin's sibling, so its text does not turn with it.
        animator_ = skin->AddComponent<Animator>();
        animator_->controller = "Skins/Demo";
        auto bodyMat = Material::Create(Hex(0x8ab8ff));
        auto white = Material::Create(Hex(0xffffff));
        auto dark = Material::Create(Hex(0x3a3550));
        auto cheek = Material::Create(Hex(0xff9fb2));
        // Positions and sizes are in the skin's space and so grow by its 1.7: the body's height of
        // 0.36 ends up at about 0.61.
        auto part = [&](const char* name, const char* mesh, Vec3 pos, Vec3 scale, std::shared_ptr<Material> m) {
            GameObject* g = gameObject()->scene()->CreateGameObject(name, skin->transform());
            g->transform()->SetLocalPosition(pos);
            g->transform()->SetLocalScale(scale);
            auto* r = g->AddComponent<MeshRenderer>();
            r->mesh = mesh;
            r->material = std::move(m);
            return g;
        };
        part("Body", "capsule", {0, 0.36f, 0}, {0.46f, 0.2f, 0.46f}, bodyMat);
        part("Belly", "sphere", {0, 0.3f, 0.12f}, {0.3f, 0.26f, 0.2f}, white);
        part("EyeL", "sphere", {-0.09f, 0.47f, 0.2f}, {0.08f, 0.1f, 0.05f}, dark);
        part("EyeR", "sphere", {0.09f, 0.47f, 0.2f}, {0.08f, 0.1f, 0.05f}, dark);
        part("CheekL", "sphere", {-0.15f, 0.4f, 0.18f}, {0.07f, 0.04f, 0.04f}, cheek);
        part("CheekR", "sphere", {0.15f, 0.4f, 0.18f}, {0.07f, 0.04f, 0.04f}, cheek);
        part("Tuft", "cone", {0, 0.62f, 0}, {0.14f, 0.14f, 0.14f}, bodyMat);
        GameObject* trail = gameObject()->scene()->CreateGameObject("Trail", avatar_->transform());
        trail->transform()->SetLocalPosition({0, 0.005f, 0});
        trail_ = trail->AddComponent<TrailRenderer>();
        trail_->color = Hex(0xffffff, 0.7f);
        trail_->width = 0.5f;
        trail_->time = 0.45f;
        GameObject* fx = gameObject()->scene()->CreateGameObject("Confetti", avatar_->transform());
        fx->transform()->SetLocalPosition({0, 0.8f, 0});
        particles_ = fx->AddComponent<ParticleSystem>();
        GameObject* counter = gameObject()->scene()->CreateGameObject("MoveCounter", body_->transform());
        counter->transform()->SetLocalPosition({0, 1.45f, 0});
        counter_ = counter->AddComponent<TextMesh>();
        counter_->size = 0.3f;
        counter_->color = Hex(0xffffff);

        hint_ = gameObject()->scene()->CreateGameObject("TutMove", root);
        hint_->transform()->SetLocalPosition({3, 0.9f, -0.6f});
        auto* ht = hint_->AddComponent<TextMesh>();
        ht->text = "Swipe to move";
        ht->size = 0.28f;
        ht->color = Hex(0xffffff);
        // Last, because Reset touches the tiles, avatar, cubes, hint, counter and animator made
        // above.
        Reset();
    }

    // Puts the board back to its opening state without creating objects. Build calls it once, and
    // Arrive schedules it after a win or a loss.
    void Reset() {
        for (auto& t : tiles_) {
            t.filled = false;
            t.renderer->material = tileMat_;
            // Empty tiles lie at -0.1 and filled ones at 0, so filling a tile also raises it.
            t.go->transform()->SetLocalPosition({static_cast<float>(t.x), -0.1f, static_cast<float>(t.y)});
            if (t.pickup) t.pickup->SetActive(true);
        }
        cell_ = start_;
        avatar_->transform()->SetLocalPosition({static_cast<float>(cell_.x), 0.1f, static_cast<float>(cell_.y)});
        // The result is used unchecked, so the map must have a tile at the start cell.
        Tile* s = TileAt(cell_);
        s->filled = true;
        s->renderer->material = fillMat_;
        Tweens::LocalMoveY(s->go->transform(), 0, 0.1f);
        for (auto* c : cubes_) c->SetActive(false);
        SetStack(kStartStack);
        hint_->SetActive(true);
        counter_->gameObject()->SetActive(true);
        over_ = false;
        moving_ = false;
        animator_->SetBool("Dash", false);
        animator_->SetBool("Idle1", true);
        animator_->SetBool("Idle2", false);
        // The scripted moves start over with the board, since they are meant for its opening
        // state.
        script_ = 0;
        nextAuto_ = 0.8;
    }

    void Update() override {
        double now = GetTime().unscaledTime;
        // The pause is counted from the last arrival, in unscaled time, so slowing or stopping the
        // game's time does not stretch it.
        if (autoplay && !moving_ && !over_ && now - readyAt_ > nextAuto_) {
            static const SwipeDirection plan[] = {SwipeDirection::Right, SwipeDirection::Up, SwipeDirection::Left,
                                                  SwipeDirection::Up, SwipeDirection::Right, SwipeDirection::Down};
            Move(plan[script_ % 6]);
            ++script_;
            nextAuto_ = 0.35;
            return;
        }
        // When several swipes come in one frame, the first that finds an open way sets `moving_`
        // and Move ignores the rest; a blocked one leaves the next its chance.
        for (SwipeDirection d : Input::swipes()) Move(d);
        static constexpr std::pair<Key, SwipeDirection> kKeys[] = {
            {Key::Up, SwipeDirection::Up}, {Key::Down, SwipeDirection::Down},
            {Key::Left, SwipeDirection::Left}, {Key::Right, SwipeDirection::Right}};
        for (auto [k, d] : kKeys)
            if (Input::GetKeyDown(k)) Move(d);
    }

private:
    // `filled` is set when a slide is planned, a little before the tile changes colour. `add` is
    // the number of cubes its pick-up gives, 0 for none, and `pickup` is null on tiles without
    // one.
    struct Tile {
        int x, y;
        GameObject* go;
        MeshRenderer* renderer;
        bool filled;
        int add;
        GameObject* pickup;
    };

    // Null for walls, gaps and cells off the board alike, which is what ends a slide.
    Tile* TileAt(Cell c) {
        for (auto& t : tiles_)
            if (t.x == c.x && t.y == c.y) return &t;
        return nullptr;
    }

    // `n` may pass through -1 when the last cube is spent on a tile whose pick-up is added right
    // after, so the body's height is clamped at zero cubes. For 9 cubes the body stands at 0.85,
    // just over the top cube.
    void SetStack(int n) {
        stack_ = n;
        for (int i = 0; i < static_cast<int>(cubes_.size()); ++i) cubes_[static_cast<size_t>(i)]->SetActive(i < n);
        body_->transform()->SetLocalPosition({0, 0.1f * static_cast<float>(std::max(n, 0)) - 0.05f, 0});
        counter_->text = std::to_string(n);
    }

    // Plans the slide in full before anything moves. It counts on a local `stack`, because
    // `stack_` only changes as the delayed calls run.
    void Move(SwipeDirection d) {
        if (moving_ || over_) return;
        Cell step{d == SwipeDirection::Right ? 1 : d == SwipeDirection::Left ? -1 : 0,
                  d == SwipeDirection::Up ? 1 : d == SwipeDirection::Down ? -1 : 0};
        std::vector<Tile*> path;
        Cell c = cell_;
        // Filled tiles do not stop the slide; they are crossed free of charge.
        while (Tile* t = TileAt({c.x + step.x, c.y + step.y})) {
            c = {c.x + step.x, c.y + step.y};
            path.push_back(t);
        }
        // A blocked move leaves the state alone: the hint stays and the next input is taken at
        // once.
        if (path.empty()) return;
        hint_->SetActive(false);
        moving_ = true;
        // Yaw 0 faces up the board, along +z.
        float yaw = d == SwipeDirection::Right ? 90.0f : d == SwipeDirection::Left ? 270.0f : d == SwipeDirection::Down ? 180.0f : 0.0f;
        animator_->transform()->SetLocalEulerAngles({0, yaw, 0});
        animator_->SetBool("Dash", true);
        animator_->SetBool("Idle1", false);
        animator_->SetBool("Idle2", false);
        Transform* av = avatar_->transform();
        float delay = 0;
        int stack = stack_;
        bool lost = false;
        size_t last = path.size();
        for (size_t i = 0; i < path.size(); ++i) {
            Tile* t = path[i];
            // The time at which an even 10 tiles a second reaches this tile: 0.1 s for the first,
            // 0.4 s for the fourth.
            delay = static_cast<float>(i + 1) / 10.0f;
            if (!t->filled) {
                // With no cube left an empty tile ends the game, unless its pick-up can pay for
                // it. With 1 cube and four empty tiles ahead, the first is filled; the second has
                // i = 1, so `last` is 2 and the avatar stops on it, unfilled.
                if (stack <= 0 && t->add == 0) { lost = true; last = i + 1; break; }
                --stack;
                t->filled = true;
                // Fired at 0.8 of the even time, because the OutCirc ease runs ahead at the start:
                // in a slide of four tiles the last one fills at 0.32 s and the avatar arrives at
                // 0.4 s.
                Tweens::DelayedCall(delay * 0.8f, [this, t] {
                    t->renderer->material = fillMat_;
                    Tweens::LocalMoveY(t->go->transform(), 0, 0.08f);
                    // Works from the current `stack_`, so the calls step it down in path order. A
                    // first slide to the right from the start goes 9, 8, 7, then 6 and up to 8
                    // with the pick-up of 2, then 7.
                    SetStack(stack_ - 1);
                    if (t->add > 0) {
                        SetStack(stack_ + t->add);
                        if (t->pickup) t->pickup->SetActive(false);
                    }
                });
                stack += t->add;
            }
        }
        // `path` is not empty here and `last` is at least 1, so the index is in range.
        Tile* end = path[last - 1];
        // The logical cell jumps ahead of the avatar; `moving_` keeps another move from starting
        // there before it arrives.
        cell_ = {end->x, end->y};
        Tweens::LocalMove(av, {static_cast<float>(end->x), 0.1f, static_cast<float>(end->y)}, 10.0f)
            .SetSpeedBased()
            .SetEase(Ease::OutCirc)
            .OnComplete([this, lost] { Arrive(lost); });
    }

    // Runs when the avatar's tween completes. Clearing `moving_` lets input in again, unless
    // `over_` is set below.
    void Arrive(bool lost) {
        moving_ = false;
        readyAt_ = GetTime().unscaledTime;
        animator_->SetBool("Dash", false);
        bool won = true;
        for (auto& t : tiles_) won = won && t.filled;
        if (lost) {
            over_ = true;
            animator_->SetTrigger("Lose");
            // `over_` stays set for these two seconds, so no move can start on a finished board.
            Tweens::DelayedCall(2.0f, [this] { Reset(); });
        } else if (won) {
            over_ = true;
            // Static, so the count lives through Reset and successive wins go through Win1, Win2,
            // Win3 and round again.
            static int win = 0;
            animator_->SetTrigger(win % 3 == 0 ? "Win1" : win % 3 == 1 ? "Win2" : "Win3");
            ++win;
            particles_->Play();
            Tweens::DelayedCall(3.0f, [this] { Reset(); });
        } else {
            // Alternates the two idles from stop to stop: the first stop makes `idles_` 1 and
            // picks Idle2, the next picks Idle1. Reset does not touch this count.
            bool one = (++idles_ % 2) == 0;
            animator_->SetBool("Idle1", one);
            animator_->SetBool("Idle2", !one);
        }
    }

    // Delayed calls keep pointers to these elements across frames, so the vector must not grow or
    // shrink once Build is done.
    std::vector<Tile> tiles_;
    std::vector<GameObject*> cubes_;
    GameObject* avatar_ = nullptr;
    GameObject* body_ = nullptr;
    GameObject* hint_ = nullptr;
    Animator* animator_ = nullptr;
    TrailRenderer* trail_ = nullptr;
    ParticleSystem* particles_ = nullptr;
    TextMesh* counter_ = nullptr;
    std::shared_ptr<Material> fillMat_, tileMat_;
    Cell start_{1, 1}, cell_{1, 1};
    int stack_ = 0, idles_ = 0, script_ = 0;
    bool over_ = false, moving_ = false;
    // Time of the last arrival, and the seconds autoplay waits after it.
    double readyAt_ = 0, nextAuto_ = 0.8;
};

}  // namespace

void BuildDemoScene(Scene& scene, bool autoplay) {
    GameObject* root = scene.CreateGameObject("DemoLevel");
    auto* board = root->AddComponent<DemoBoard>();
    board->autoplay = autoplay;
    // Called directly, so the board is whole when this function returns, with `autoplay` set
    // before the first Update.
    board->Build();
}

void InstallDemo(Engine& engine, bool autoplay) {
    // The flag is captured by value because the builder is kept and may run after this function
    // has returned. It has to be registered before index 0 is loaded.
    engine.SetSceneBuilder(0, "Demo", [autoplay](Scene& s) { BuildDemoScene(s, autoplay); });
    engine.LoadSceneNow(0);
    // A stand-in HUD, to exercise the overlay until the game's screens draw their own.
    Overlay2D::SetSource([](DrawList2D& d, int w, int) {
        // Sizes are set for a width of 540 and scale with it: at 1080 `u` is 2, so the 220-wide
        // panel takes 440 pixels and stays centred. The height plays no part.
        float u = static_cast<float>(w) / 540.0f;
        d.Rect(w * 0.5f - 110 * u, 52 * u, 220 * u, 64 * u, {1, 1, 1, 0.85f}, 32 * u);
        d.Text("LEVEL 1", w * 0.5f, 58 * u, 40 * u, Hex(0x6f5aa8), DrawCommand2D::Align::Center);
        d.Rect(w - 150 * u, 60 * u, 122 * u, 48 * u, {0.2f, 0.16f, 0.32f, 0.35f}, 24 * u);
        d.Rect(w - 142 * u, 68 * u, 32 * u, 32 * u, Hex(0xffc766), 16 * u);
        d.Text("250", w - 46 * u, 64 * u, 34 * u, {1, 1, 1, 1}, DrawCommand2D::Align::Right);
    });
}

}  // namespace sw::demo
