// Every shipped panel template laid out on a phone held upright (390 x 844 dp)
// and sideways (844 x 390), scaled as the Home scene's HUD is: each label reads
// against what is drawn behind it, each button is a thumb-sized target kept
// apart from its neighbours, each card fits on the screen, and nothing the
// player presses lies under the ad banner. Every object of a template is shown
// at once, so alternates (sound on/off, the rate prompt's two views) are
// checked too; a new template under UI/ is checked without listing it here.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/io/json.h"
#include "engine/io/read_file.h"
#include "engine/ui/ui_system.h"
#include "game/ads/ad_overlay.h"
#include "game/ads/ads_manager.h"
#include "game/progress/resources_data.h"
#include "game/shop/shop_grid.h"
#include "sdk/admediation/admediation.h"
#include "tests/game/ui/ui_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr float kMinTarget = 48;  // dp
constexpr float kMinGap = 8;      // dp between neighbouring targets
constexpr float kLargeText = 24;  // dp: from here 3:1 is enough
constexpr double kBodyContrast = 4.5, kLargeContrast = 3.0;
constexpr double kRingContrast = 3.0;  // a drawn outline, not text

double Luminance(const sw::Color& c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(const sw::Color& a, const sw::Color& b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
sw::Color Over(const sw::Color& top, const sw::Color& below) {
    auto mix = [&](float t, float b) { return t * top.a + b * (1 - top.a); };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1};
}
// A fill is behind a label when it holds the label's centre and most of its
// box: a label nudged past its button's edge (beside an icon) still reads on it.
bool Covers(const sw::Rect& fill, const sw::Rect& text) {
    const sw::Rect both = fill.Intersect(text);
    return fill.Contains(text.Center()) && both.w * both.h >= 0.8f * text.w * text.h;
}
bool IsUnder(const sw::GameObject* go, const sw::GameObject* ancestor) {
    for (auto* t = go->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}
// The colour an image lays down, or none: a picture's pixels are not known here.
bool FillOf(const sw::GameObject* go, sw::Color& out) {
    auto* image = go->GetComponent<sw::Image>();
    if (!image || !image->enabled()) return false;
    const sw::Sprite* sprite = image->activeSprite();
    if (sprite && sprite->shape == sw::Sprite::Shape::Image) return false;
    out = image->color;
    if (sprite)
        out = {out.r * sprite->color.r, out.g * sprite->color.g, out.b * sprite->color.b,
               out.a * sprite->color.a};
    return out.a > 0;
}
void ShowAll(sw::GameObject* go) {
    go->SetActive(true);
    for (auto* child : go->transform()->children()) ShowAll(child->gameObject());
}

// The HUD canvas's scaler fields as the Home scene ships them.
sw::Json HudScaler() {
    const auto scene = sw::Json::parse(sw::ReadText(STACKWAY_ASSETS_DIR "/Scenes/Home.json"));
    for (const auto& go : scene.at("objects"))
        if (go.value("name", "") == "Hud")
            for (const auto& c : go.at("components"))
                if (c.value("type", "") == "CanvasScaler") return c;
    ADD_FAILURE() << "the Home scene has no Hud with a CanvasScaler";
    return {};
}

class Legibility : public UiFixture {
protected:
    void SetUpAt(sw::Vec2 size) {
        UiFixture::SetUp();
        sw::Resources::SetRoot(STACKWAY_ASSETS_DIR);
        scene().CreateGameObject("ResourcesData")->AddComponent<ResourcesData>();
        AddSoundPlayer();
        sw::Screen::width = static_cast<int>(size.x);
        sw::Screen::height = static_cast<int>(size.y);
        sw::Screen::pixelRatio = 1;
        hud = HUDSystem::Instance();
        auto* scaler = hud->GetComponent<sw::CanvasScaler>();
        const auto shipped = HudScaler();
        EXPECT_EQ(shipped.value("screenMatchMode", ""), "Expand");
        scaler->referenceResolution = {shipped.at("referenceResolution")[0].get<float>(),
                                       shipped.at("referenceResolution")[1].get<float>()};
        scaler->screenMatchMode = sw::CanvasScaler::ScreenMatchMode::Expand;
        scaler->minimumHeight = shipped.value("minimumHeight", 0.0f);
        Step();
    }

    // Every template under UI/ by asset path ("UI/Shop/ItemSkin").
    static std::vector<std::string> Templates() {
        std::vector<std::string> out;
        const fs::path root = fs::path(STACKWAY_ASSETS_DIR);
        for (auto& e : fs::recursive_directory_iterator(root / "UI"))
            if (e.path().extension() == ".json")
                out.push_back(fs::relative(e.path(), root).replace_extension().generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The template laid out under the HUD with everything in it shown, settled for a few seconds.
    sw::GameObject* Lay(const std::string& path) {
        auto t = sw::Resources::Load<sw::Template>(path);
        EXPECT_TRUE(t) << path;
        if (!t) return nullptr;
        sw::GameObject* go = sw::Instantiate(t, hud->transform());
        EXPECT_TRUE(go) << path;
        if (!go) return nullptr;
        Step(240);
        ShowAll(go);
        Step(2);
        return go;
    }

    // Lays out every template in turn for `check`.
    void EachTemplate(const std::function<void(sw::GameObject*)>& check) {
        for (const auto& path : Templates()) {
            SCOPED_TRACE(path);
            sw::GameObject* panel = Lay(path);
            if (!panel) continue;
            check(panel);
            sw::Engine::Current().DestroyImmediate(panel);
            Step();
        }
    }

    // What a label sits on: the images drawn before it that cover it, blended
    // from the nearest opaque one up. Nothing opaque below means the 3D scene,
    // whose colour is anyone's guess.
    static bool Backdrop(const sw::UIFrame& frame, size_t index, sw::Color& out) {
        std::vector<sw::Color> layers;
        const sw::Rect text = frame.elements[index].rect;
        for (size_t i = index; i-- > 0;) {
            const auto& e = frame.elements[i];
            sw::Color fill;
            if (!e.object->activeInHierarchy() || !Covers(e.rect, text) || !FillOf(e.object, fill)) continue;
            fill.a *= e.alpha;
            layers.push_back(fill);
            if (fill.a >= 0.999f) break;
        }
        if (layers.empty() || layers.back().a < 0.999f) return false;
        out = layers.back();
        for (size_t i = layers.size() - 1; i-- > 0;) out = Over(layers[i], out);
        return true;
    }

    std::vector<std::string> ContrastProblems(const sw::GameObject* panel) {
        std::vector<std::string> out;
        const sw::UIFrame& frame = sw::UI::Refresh();
        for (size_t i = 0; i < frame.elements.size(); ++i) {
            const auto& e = frame.elements[i];
            auto* text = e.object->GetComponent<sw::Text>();
            if (!text || text->text.empty() || !IsUnder(e.object, panel)) continue;
            sw::Color back;
            const bool known = Backdrop(frame, i, back);
            const sw::Color outline = text->outlineColor;
            // A strong outline is the label's own backdrop, whatever lies behind.
            if (outline.a >= 0.8f)
                back = known ? Over(outline, back) : sw::Color{outline.r, outline.g, outline.b, 1};
            else if (!known) {
                out.push_back(sw::UI::PathOf(e.object) + ": \"" + text->text +
                              "\" over the scene needs an outline");
                continue;
            }
            const float px = text->fontSize * e.scale.y;
            const double need = px >= kLargeText ? kLargeContrast : kBodyContrast;
            const double got = Contrast(Over(text->color, back), back);
            if (got + 1e-6 < need) {
                std::ostringstream m;
                m.precision(3);
                m << sw::UI::PathOf(e.object) << ": \"" << text->text << "\" " << got << ":1, needs " << need;
                out.push_back(m.str());
            }
        }
        return out;
    }

    std::vector<std::string> TargetProblems(const sw::GameObject* panel) {
        std::vector<std::string> out;
        std::vector<std::pair<sw::GameObject*, sw::Rect>> targets;
        for (auto* b : panel->GetComponentsInChildren<ButtonBase>()) {
            sw::Rect r;
            if (!sw::UI::ScreenRect(b->gameObject(), r)) continue;
            if (r.w + 1e-3f < kMinTarget || r.h + 1e-3f < kMinTarget) {
                std::ostringstream m;
                m.precision(3);
                m << sw::UI::PathOf(b->gameObject()) << ": " << r.w << " x " << r.h << " dp, needs "
                  << kMinTarget;
                out.push_back(m.str());
            }
            targets.push_back({b->gameObject(), r});
        }
        for (size_t i = 0; i < targets.size(); ++i)
            for (size_t j = i + 1; j < targets.size(); ++j) {
                auto [a, ra] = targets[i];
                auto [b, rb] = targets[j];
                // A target inside another (a price on its cell) or in the same place (alternates) is no
                // neighbour.
                if (IsUnder(a, b) || IsUnder(b, a) || ra == rb) continue;
                const float gapX = std::max(rb.x - (ra.x + ra.w), ra.x - (rb.x + rb.w));
                const float gapY = std::max(rb.y - (ra.y + ra.h), ra.y - (rb.y + rb.h));
                if (std::max(gapX, gapY) + 1e-3f < kMinGap) {
                    std::ostringstream m;
                    m.precision(3);
                    m << sw::UI::PathOf(a) << " and " << sw::UI::PathOf(b) << ": " << std::max(gapX, gapY)
                      << " dp apart, needs " << kMinGap;
                    out.push_back(m.str());
                }
            }
        return out;
    }

    // The focus ring drawn around a button reads on what the button sits on:
    // its light band or its dark edge reaches 3:1 there.
    std::vector<std::string> FocusProblems(const sw::GameObject* panel) {
        std::vector<std::string> out;
        const sw::UIFrame& frame = sw::UI::Refresh();
        for (size_t i = 0; i < frame.elements.size(); ++i) {
            const auto& e = frame.elements[i];
            if (!e.object->GetComponent<ButtonBase>() || !IsUnder(e.object, panel)) continue;
            sw::Color back;
            if (!Backdrop(frame, i, back)) continue;  // over the scene the dark edge is its own backdrop
            const double got =
                std::max(Contrast(sw::kFocusRingLight, back), Contrast(Over(sw::kFocusRingDark, back), back));
            if (got + 1e-6 < kRingContrast) {
                std::ostringstream m;
                m.precision(3);
                m << sw::UI::PathOf(e.object) << ": the focus ring " << got << ":1, needs " << kRingContrast;
                out.push_back(m.str());
            }
        }
        return out;
    }

    // A panel's direct children that are not full-screen (its card, the HUD's
    // pills) must lie on the screen whole.
    std::vector<std::string> FitProblems(const sw::GameObject* panel) {
        std::vector<std::string> out;
        const sw::Rect screen{0, 0, static_cast<float>(sw::Screen::width),
                              static_cast<float>(sw::Screen::height)};
        for (auto* child : panel->transform()->children()) {
            sw::Rect r;
            if (!sw::UI::ScreenRect(child->gameObject(), r) || r == screen) continue;
            const sw::Rect in = r.Intersect(screen);
            if (in.w + 0.5f < r.w || in.h + 0.5f < r.h) {
                std::ostringstream m;
                m << sw::UI::PathOf(child->gameObject()) << " (" << r.x << ", " << r.y << ", " << r.w << " x "
                  << r.h << ") leaves the screen";
                out.push_back(m.str());
            }
        }
        // A list of cells shows at least one whole row without scrolling.
        for (auto* grid : panel->GetComponentsInChildren<ShopGrid>()) {
            sw::Rect view, content;
            sw::Vec2 scale;
            auto* list = grid->transform()->parent();
            if (!list || !sw::UI::ScreenRect(list->gameObject(), view) ||
                !sw::UI::ScreenRect(grid->gameObject(), content, &scale))
                continue;
            const float row = (grid->cellSize.y + 2 * grid->padding) * scale.y;
            if (view.h + 0.5f < row) {
                std::ostringstream m;
                m << sw::UI::PathOf(list->gameObject()) << ": " << view.h << " px tall, a row of cells needs "
                  << row;
                out.push_back(m.str());
            }
        }
        return out;
    }

    HUDSystem* hud = nullptr;
};

// A phone held upright and sideways.
const auto kPhones = ::testing::Values(sw::Vec2{390, 844}, sw::Vec2{844, 390});
std::string Orientation(const ::testing::TestParamInfo<sw::Vec2>& info) {
    return info.param.x < info.param.y ? "Portrait" : "Landscape";
}

class LegibilityTest : public Legibility, public ::testing::WithParamInterface<sw::Vec2> {
protected:
    void SetUp() override { SetUpAt(GetParam()); }
};

TEST_P(LegibilityTest, EveryLabelReadsAndEveryButtonTakesAThumbAndFits) {
    ASSERT_GE(Templates().size(), 8u);
    EachTemplate([&](sw::GameObject* panel) {
        for (const auto& p : ContrastProblems(panel)) ADD_FAILURE() << p;
        for (const auto& p : TargetProblems(panel)) ADD_FAILURE() << p;
        for (const auto& p : FitProblems(panel)) ADD_FAILURE() << p;
        for (const auto& p : FocusProblems(panel)) ADD_FAILURE() << p;
    });
}

INSTANTIATE_TEST_SUITE_P(Phone, LegibilityTest, kPhones, Orientation);

// Every template laid out under a showing banner: no button, and no list a
// cell can be scrolled to the bottom of, reaches under it; a list still shows
// a whole row in the room left.
class BannerTest : public Legibility, public ::testing::WithParamInterface<sw::Vec2> {
protected:
    void SetUp() override {
        SetUpAt(GetParam());
        std::string error;
        auto network = sw::admediation::ParseAdsSpec("fill=1,latency=0,fail=0,pacing=0", error);
        ASSERT_TRUE(network) << error;
        sw::admediation::AdMediation::Configure(
            *network, {sw::admediation::Delivery::Thread, sw::admediation::ClockKind::Virtual, 3, true});
        runner->AddBeforeFrame([](double t) { sw::admediation::AdMediation::AdvanceTo(t); });
        AdsManager::Instance();
        AdOverlay::Install();
        Step(30);
        ASSERT_TRUE(sw::UI::ScreenRect(sw::UI::FindByPath("AdOverlay/Banner"), banner));
        ASSERT_GT(AdOverlay::Find()->BannerHeight(), 0);
    }
    void TearDown() override {
        sw::admediation::AdMediation::Shutdown();
        Legibility::TearDown();
    }

    std::vector<std::string> BannerProblems(const sw::GameObject* panel) {
        std::vector<std::string> out;
        auto under = [&](const sw::GameObject* go, const char* what) {
            sw::Rect r;
            if (!sw::UI::ScreenRect(const_cast<sw::GameObject*>(go), r)) return;
            const sw::Rect hidden = r.Intersect(banner);
            if (hidden.h > 0.5f && hidden.w > 0.5f) {
                std::ostringstream m;
                m.precision(3);
                m << sw::UI::PathOf(go) << ": " << what << hidden.h << " px under the banner";
                out.push_back(m.str());
            }
        };
        for (auto* list : panel->GetComponentsInChildren<sw::ScrollRect>())
            under(list->gameObject(), "a cell at the bottom of the list, ");
        for (auto* b : panel->GetComponentsInChildren<ButtonBase>()) {
            bool inList = false;
            for (auto* t = b->transform()->parent(); t && !inList; t = t->parent())
                inList = t->gameObject()->GetComponent<sw::ScrollRect>() != nullptr;
            if (!inList) under(b->gameObject(), "");
        }
        return out;
    }

    sw::Rect banner;
};

TEST_P(BannerTest, NoButtonOrListReachesUnderIt) {
    EachTemplate([&](sw::GameObject* panel) {
        for (const auto& p : BannerProblems(panel)) ADD_FAILURE() << p;
        for (const auto& p : FitProblems(panel)) ADD_FAILURE() << p;
    });
}

INSTANTIATE_TEST_SUITE_P(Phone, BannerTest, kPhones, Orientation);

class LegibilityChecks : public Legibility {
protected:
    void SetUp() override { SetUpAt({390, 844}); }
};

// The checks themselves: a faint label, an unoutlined label on the scene, a
// small button, two crowded ones and a card off the screen are each caught.
TEST_F(LegibilityChecks, CatchWhatTheyAreFor) {
    auto* panel = scene().CreateGameObject("Probe", hud->transform());
    auto* rt = panel->AddComponent<sw::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto add = [&](const char* name, sw::GameObject* parent, sw::Vec2 pos, sw::Vec2 size) {
        auto* go = scene().CreateGameObject(name, parent->transform());
        auto* r = go->AddComponent<sw::RectTransform>();
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return go;
    };
    auto* pill = add("Pill", panel, {0, 0}, {400, 140});
    pill->AddComponent<sw::Image>()->color = {0.73f, 0.70f, 0.79f, 1};  // the old grey pill
    auto* faint = add("Label", pill, {0, 0}, {400, 140})->AddComponent<sw::Text>();
    faint->text = "Lose it";
    faint->fontSize = 42;
    auto* bare = add("Bare", panel, {0, 600}, {400, 140})->AddComponent<sw::Text>();
    bare->text = "Over the board";
    add("Small", panel, {0, -400}, {160, 96})->AddComponent<ButtonBase>();
    add("Left", panel, {-200, -700}, {200, 200})->AddComponent<ButtonBase>();
    add("Right", panel, {10, -700}, {200, 200})->AddComponent<ButtonBase>();
    add("Wide", panel, {0, 0}, {1200, 300});
    Step(2);

    auto contrast = ContrastProblems(panel);
    ASSERT_EQ(contrast.size(), 2u);
    EXPECT_NE(contrast[0].find("\"Lose it\" 2.0"), std::string::npos) << contrast[0];
    EXPECT_NE(contrast[1].find("needs an outline"), std::string::npos) << contrast[1];
    bare->outlineColor = {0.22f, 0.18f, 0.32f, 0.85f};
    faint->color = {0.23f, 0.18f, 0.33f, 1};
    EXPECT_TRUE(ContrastProblems(panel).empty());

    auto targets = TargetProblems(panel);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NE(targets[0].find("Small: 57.8 x 34.7 dp"), std::string::npos) << targets[0];
    EXPECT_NE(targets[1].find("Left and "), std::string::npos) << targets[1];

    auto fit = FitProblems(panel);
    ASSERT_EQ(fit.size(), 1u);
    EXPECT_NE(fit[0].find("Wide ("), std::string::npos) << fit[0];
}

}  // namespace
