// Canvas scaling and rect layout on the four screen shapes the game is played
// on, and the UI types as templates author them.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/render.h"
#include "engine/resources/resources.h"
#include "engine/ui/font_face.h"
#include "tests/engine/ui/ui_fixture.h"

namespace sw::test {
namespace {

// Builds small canvases, runs the UI layout over them and compares the resulting screen rects,
// glyph quads and texture coordinates with figures worked out by hand. Each screen shape is paired
// with each way of anchoring a rect, and the expected rect is computed from the screen size and
// the expected scale, not from the scaler's own answer. Further cases cover transforms, sliders,
// text wrapping and image types by reading UI::Build's frame. The last ones load widgets from
// template files, after the engine's types are registered and the resource root is set, and check
// that a bad enum name or a cut font gives a precise error.
struct ScreenCase {
    const char* name;
    int width, height;
    float match;
    float scale;  // expected pixels per reference unit (reference 1080x1920)
    CanvasScaler::ScreenMatchMode mode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    float minimumHeight = 0;
};

// Anchors, pivot and offsets count y upward from the parent's bottom, while the expected rect is
// in screen pixels with y down from the top. The lambdas in the table must capture nothing, or
// they would not convert to this function pointer.
struct RectCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    // Expected screen rect from the screen size W x H and scale s.
    Rect (*expected)(float W, float H, float s);
};

// Matching gives (W / 1080)^(1 - match) x (H / 1920)^match: Tall is sqrt(1 x 1.25) = 1.118, and
// Landscape at 0.5 is sqrt(1.7778 x 0.5625) = 1. Expand takes the smaller of the two ratios and
// Shrink the larger. A minimum height takes the place of 1920 in the height's ratio: 1080 / 1100 =
// 0.98 is the smaller in landscape, while on the tall screen 2400 / 1100 = 2.18 loses to the
// width's 1.
const ScreenCase kScreens[] = {
    {"Portrait", 1080, 1920, 0.5f, 1.0f},
    {"Tall", 1080, 2400, 0.5f, 1.1180340f},
    {"Tablet", 1536, 2048, 0.5f, 1.2316806f},
    {"Landscape", 1920, 1080, 0.5f, 1.0f},
    {"LandscapeMatchWidth", 1920, 1080, 0.0f, 1.7777778f},
    {"LandscapeMatchHeight", 1920, 1080, 1.0f, 0.5625f},
    // Expand keeps the whole portrait reference on screen, whatever the shape.
    {"LandscapeExpand", 1920, 1080, 0.5f, 0.5625f, CanvasScaler::ScreenMatchMode::Expand},
    {"TallExpand", 1080, 2400, 0.5f, 1.0f, CanvasScaler::ScreenMatchMode::Expand},
    // With a minimum height, a wide screen keeps only that much of the reference's
    // height in view; a tall one still fits the width.
    {"LandscapeExpandMinimumHeight", 1920, 1080, 0.5f, 1080.0f / 1100, CanvasScaler::ScreenMatchMode::Expand,
     1100},
    {"TallExpandMinimumHeight", 1080, 2400, 0.5f, 1.0f, CanvasScaler::ScreenMatchMode::Expand, 1100},
    {"LandscapeShrink", 1920, 1080, 0.5f, 1.7777778f, CanvasScaler::ScreenMatchMode::Shrink},
};

// Where the anchors meet, sizeDelta is the size itself; where they are apart, it is added to the
// stretched span, so -80 leaves 40 on either side. BottomRightCorner on Portrait: the pivot sits
// 40 left of and 60 above the corner, so the rect is 840, 1760, 200, 100. A positive y offset
// raises the rect, which takes it off the screen's y, as the -50 * s in FullWithMarginsRaised
// shows.
const RectCase kRects[] = {
    {"Centred",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {200, 100},
     {0, 0},
     [](float W, float H, float s) {
         return Rect{W / 2 - 100 * s, H / 2 - 50 * s, 200 * s, 100 * s};
     }},
    {"TopBarStretched",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, 160},
     {0, 0},
     [](float W, float, float s) {
         return Rect{0, 0, W, 160 * s};
     }},
    {"BottomRightCorner",
     {1, 0},
     {1, 0},
     {1, 0},
     {200, 100},
     {-40, 60},
     [](float W, float H, float s) {
         return Rect{W - 240 * s, H - 160 * s, 200 * s, 100 * s};
     }},
    {"FullWithMarginsRaised",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-80, -200},
     {0, 50},
     [](float W, float H, float s) {
         return Rect{40 * s, 100 * s - 50 * s, W - 80 * s, H - 200 * s};
     }},
    {"LeftHalfColumn",
     {0, 0},
     {0.5f, 1},
     {0, 0},
     {0, 0},
     {0, 0},
     [](float W, float H, float) {
         return Rect{0, 0, W / 2, H};
     }},
};

// Inherits the canvas from the fixture and takes a pair as its parameter: 11 screens by 5 rects
// make 55 runs.
class Layout : public UIFixture, public ::testing::WithParamInterface<std::tuple<ScreenCase, RectCase>> {};

TEST_P(Layout, ScreenRectFollowsAnchorsPivotAndScale) {
    const auto& [screen, rc] = GetParam();
    Screen::width = screen.width;
    Screen::height = screen.height;
    canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight = screen.match;
    canvas->GetComponent<CanvasScaler>()->screenMatchMode = screen.mode;
    canvas->GetComponent<CanvasScaler>()->minimumHeight = screen.minimumHeight;
    // Checked on its own first, so that a wrong scale shows as such and not only as a rect that is
    // off.
    EXPECT_NEAR(canvas->GetComponent<CanvasScaler>()->ScaleFor(static_cast<float>(screen.width),
                                                               static_cast<float>(screen.height), 1),
                screen.scale, 1e-4f);
    GameObject* go = engine.activeScene().CreateGameObject("W", canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rc.anchorMin;
    rt->anchorMax = rc.anchorMax;
    rt->pivot = rc.pivot;
    rt->sizeDelta = rc.sizeDelta;
    rt->anchoredPosition = rc.anchoredPosition;
    // Uses the table's scale, not the scaler's, so an error in the scaler can't cancel itself out.
    // The table's rounding is far below the 0.05 pixels allowed.
    const Rect want =
        rc.expected(static_cast<float>(screen.width), static_cast<float>(screen.height), screen.scale);
    UIFrame frame;
    UI::Build(frame);
    const UIElement* e = frame.Find(go);
    // Find gives null for an object that was not laid out; stopping here keeps the lines below
    // from reading through it.
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->rect.x, want.x, 0.05f);
    EXPECT_NEAR(e->rect.y, want.y, 0.05f);
    EXPECT_NEAR(e->rect.w, want.w, 0.05f);
    EXPECT_NEAR(e->rect.h, want.h, 0.05f);
    Rect direct;
    ASSERT_TRUE(UI::ScreenRect(go, direct));  // the one-object path agrees with the full walk
    // Exact, unlike the checks above: both paths must come to the very same floats, not merely
    // close ones.
    EXPECT_EQ(direct, e->rect);
}

// Names come out as Portrait_Centred and the like. They have to be unique, so no two screens or
// two rects may share a name.
INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kRects)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST_F(UIFixture, ScaleAndPositionOfTheTransformCarryToChildren) {
    GameObject* parent = Widget("Parent", canvas, 340, 760, 400, 400);
    parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
    parent->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    // Puts the centred pivot at (540, 960) on screen, and the local position moves it 100 to the
    // right. Half scale about the pivot leaves 200 x 200 around (640, 960), so the corner is at
    // (540, 860). The child sits in the parent's corner and shrinks with it, from 100 to 50.
    parent->GetComponent<RectTransform>()->anchoredPosition = {540, -960};
    parent->transform()->SetLocalPosition({100, 0, 0});  // a tween's offset, in canvas units
    GameObject* child = Widget("Child", parent, 0, 0, 100, 100);
    UIFrame f;
    UI::Build(f);
    EXPECT_EQ(f.Find(parent)->rect, (Rect{540, 860, 200, 200}));
    EXPECT_EQ(f.Find(child)->rect, (Rect{540, 860, 50, 50}));
}

TEST_F(UIFixture, SliderStretchesItsFillByValue) {
    GameObject* bar = Widget("Bar", canvas, 100, 100, 800, 40);
    GameObject* fill = engine.activeScene().CreateGameObject("Fill", bar->transform());
    auto* rt = fill->AddComponent<RectTransform>();
    // Anchored to the whole bar with no size of its own, so the slider alone decides how much of
    // it is covered.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* slider = bar->AddComponent<Slider>();
    slider->fillRect = rt;
    slider->minValue = 10;
    slider->maxValue = 20;
    // 15 is halfway from 10 to 20, so 400 of 800. 25 and 0 lie outside the range and are held at
    // full and empty. The left edge stays at 100 throughout, as only the right side moves.
    for (auto [value, width] : {std::pair{15.0f, 400.0f}, {25.0f, 800.0f}, {0.0f, 0.0f}}) {
        slider->value = value;
        UIFrame f;
        UI::Build(f);
        EXPECT_FLOAT_EQ(f.Find(fill)->rect.w, width) << "value " << value;
        EXPECT_FLOAT_EQ(f.Find(fill)->rect.x, 100);
    }
}

// Glyph rows of a label laid out with the rough face: letters 0.8 of a capital's
// height wide, spaces 0.35; a capital here is 70 px (font size 100).
struct WrapCase {
    const char* name;
    const char* text;
    bool wrap;
    Text::Anchor alignment;
    std::vector<int> glyphsPerLine;
    float firstGlyphX;  // left edge of the first glyph's box
};

class Wrapping : public UIFixture, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrapping, BreaksAtSpacesToFitAndAligns) {
    const WrapCase& c = GetParam();
    // Fixes the glyph widths that the expected numbers are built on; with a real font, both the
    // breaks and the positions would differ.
    FontFace::Install(FontFace::Approximate());
    Text* t = Label(Widget("Box", canvas, 100, 100, 500, 600, false), c.text);
    t->fontSize = 100;
    t->wrap = c.wrap;
    t->alignment = c.alignment;
    UIFrame f;
    UI::Build(f);
    std::vector<int> rows;
    float lastTop = -1;
    // A glyph is four vertices, and a change in the first one's height starts a new row. Spaces
    // make no quad and are not counted. The counts hold only while the label's glyphs are the sole
    // quads in the frame. No row can start at -1, since the box begins at y 100.
    for (size_t i = 0; i < f.draw.vertices.size(); i += 4) {
        if (f.draw.vertices[i].pos.y != lastTop) rows.push_back(0);
        lastTop = f.draw.vertices[i].pos.y;
        ++rows.back();
    }
    EXPECT_EQ(rows, c.glyphsPerLine);
    ASSERT_FALSE(f.draw.vertices.empty());
    EXPECT_NEAR(f.draw.vertices[0].pos.x, c.firstGlyphX, 0.01f);
}

// A letter is 56 px wide, a four-letter word 224 and a space 24.5. Two words take 472.5 of the 500
// and a third would need 721, hence 8 and 4. Eleven letters are 616, too wide, but have no space
// to break at. The 0.06f * 70 is the 4.2 px between a glyph's start and its box, so the centred
// line begins at 100 + 138 + 4.2.
INSTANTIATE_TEST_SUITE_P(
    Labels, Wrapping,
    ::testing::Values(
        WrapCase{
            "TwoWordsFitThenOne", "aaaa aaaa aaaa", true, Text::Anchor::UpperLeft, {8, 4}, 100 + 0.06f * 70},
        WrapCase{
            "NoWrapKeepsOneLine", "aaaa aaaa aaaa", false, Text::Anchor::UpperLeft, {12}, 100 + 0.06f * 70},
        WrapCase{"NewlineAlwaysBreaks", "aa\naa", false, Text::Anchor::UpperLeft, {2, 2}, 100 + 0.06f * 70},
        WrapCase{"LongWordStaysWhole", "aaaaaaaaaaa", true, Text::Anchor::UpperLeft, {11}, 100 + 0.06f * 70},
        WrapCase{"CentredLine",
                 "aaaa",
                 true,
                 Text::Anchor::MiddleCenter,
                 {4},
                 100 + (500 - 224) / 2.0f + 0.06f * 70},
        WrapCase{"RightAligned", "aaaa", true, Text::Anchor::LowerRight, {4}, 600 - 224 + 0.06f * 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIFixture, SlicedImageKeepsItsBordersAndFilledShowsItsShare) {
    // The image's pixel size is needed to turn a border in pixels into texture coordinates, so the
    // root must point to the fixture before the build.
    Resources::SetRoot(STACKWAY_FIXTURES_DIR "/ui");
    auto frame = std::make_shared<Sprite>();
    frame->image = "Sprites/Frame.png";  // 40 x 20 pixels
    Image* img = Widget("Panel", canvas, 100, 100, 400, 200)->GetComponent<Image>();
    img->sprite = frame;
    img->type = Image::Type::Sliced;
    img->border = {10, 5, 10, 5};  // left, bottom, right, top
    UIFrame f;
    UI::Build(f);
    // Nine quads, row by row: the corners keep their size, the edges stretch one way and the
    // centre both.
    ASSERT_EQ(f.draw.vertices.size(), 9u * 4);
    const UIVertex* topLeft = &f.draw.vertices[0];
    // Vertex 2 is the corner opposite vertex 0. The border of 10 of 40 pixels across and 5 of 20
    // down gives 0.25 on both axes.
    EXPECT_EQ(topLeft[2].pos, (Vec2{110, 105}));  // corner quad: border size on screen
    EXPECT_EQ(topLeft[2].uv, (Vec2{0.25f, 0.25f}));
    // The fifth quad is the centre. It ends 10 and 5 short of the panel's far corner at (500,
    // 300), and its texture at 30 / 40 and 15 / 20.
    const UIVertex* centre = &f.draw.vertices[4 * 4];
    EXPECT_EQ(centre[0].pos, (Vec2{110, 105}));
    EXPECT_EQ(centre[2].pos, (Vec2{490, 295}));
    EXPECT_EQ(centre[2].uv, (Vec2{0.75f, 0.75f}));

    // The border is still set but plays no part in this type. A quarter of the 400 width ends at
    // 200, and the texture is cut at the same share instead of being squeezed.
    img->type = Image::Type::Filled;
    img->fillAmount = 0.25f;
    UI::Build(f);
    ASSERT_EQ(f.draw.vertices.size(), 4u);
    EXPECT_EQ(f.draw.vertices[2].pos, (Vec2{200, 300}));
    EXPECT_EQ(f.draw.vertices[2].uv, (Vec2{0.25f, 1}));
}

class UITemplates : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // Templates name their components by type, so the types have to be registered before
        // anything is instantiated.
        RegisterEngineTypes();
        Resources::SetRoot(STACKWAY_FIXTURES_DIR "/ui");
    }
};

TEST_F(UITemplates, AuthoredWidgetsLoadWithNamedEnumsAndReferences) {
    GameObject* demo = Instantiate(Resources::Load<Template>("UI/DemoCanvas"));
    ASSERT_NE(demo, nullptr) << (Resources::LastError() ? Resources::LastError()->ToString() : "");
    auto* scaler = demo->GetComponent<CanvasScaler>();
    EXPECT_EQ(scaler->uiScaleMode, CanvasScaler::ScaleMode::ScaleWithScreenSize);
    Transform* coins = demo->transform()->Find("TopBar/Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->gameObject()->GetComponent<Text>()->alignment, Text::Anchor::MiddleRight);
    auto* scroll = demo->transform()->Find("Shop")->gameObject()->GetComponent<ScrollRect>();
    // The reference must point into this very instance, so the pointers themselves are compared.
    EXPECT_EQ(scroll->content.Get(),
              demo->transform()->Find("Shop/Content")->gameObject()->GetComponent<RectTransform>());
    const WidgetState next = UI::Query(UI::Refresh(), demo->transform()->Find("Next")->gameObject());
    EXPECT_TRUE(next.visible);
    EXPECT_EQ(next.label, "NEXT");
}

TEST_F(UITemplates, AnUnknownEnumNameIsALoadErrorNamingTheChoices) {
    Template t;
    LoadError readError;
    ASSERT_TRUE(Resources::ReadJsonFile(STACKWAY_FIXTURES_DIR "/ui/UI/DemoCanvas.json", t.json, readError));
    // Changes the copy in memory and leaves the fixture file alone. The indices are tied to the
    // file's order: first child TopBar, its first child Coins, and the second component there, its
    // Text. Reordering the fixture would break this line, and the object path checked below would
    // tell.
    t.json["children"][0]["children"][0]["components"][1]["alignment"] = "Middle";
    LoadError e;
    EXPECT_EQ(Instantiate(t, nullptr, &e), nullptr);
    EXPECT_EQ(e.objectPath, "DemoCanvas/TopBar/Coins");
    EXPECT_NE(e.message.find("UpperLeft, UpperCenter"), std::string::npos) << e.message;
}

// A font file cut short names tables past its end; they must not be read.
TEST(FontFaceFile, ACutShortFontIsRefusedNotRead) {
    const char* path = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "Comfortaa is not installed";
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // The whole font has to load first; otherwise a refusal of the cut one could have some other
    // cause.
    ASSERT_NE(FontFace::LoadTrueType(path, error), nullptr) << error;
    const std::string cut = (std::filesystem::temp_directory_path() / "stackway_cut_font.ttf").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded. The cut works only because the font is longer than 65536 bytes: substr
    // would return a shorter one whole.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, 65536);
    EXPECT_EQ(FontFace::LoadTrueType(cut, error), nullptr);
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with these words. The table's name is left open, as it depends on the font.
    EXPECT_EQ(error.rfind("font " + cut + ": not a TrueType font (table \"", 0), 0u) << error;
    EXPECT_NE(error.find("runs past the end of the file"), std::string::npos) << error;
    std::filesystem::remove(cut);
}

}  // namespace
}  // namespace sw::test
