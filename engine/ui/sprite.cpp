// Sprite descriptions: parsing and registration with the asset loader.
#include "engine/ui/sprite.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

#include "engine/io/paths.h"
#include "engine/io/read_file.h"

namespace sw {

namespace {
// Read in both directions: FromJson goes from text to shape, ShapeName from shape to text. The
// Image row serves ShapeName alone, since FromJson skips it and so refuses "shape": "image". The
// size is written out, so a row removed while it stays 10 would leave a null name to compare text
// with.
constexpr std::array<std::pair<Sprite::Shape, const char*>, 10> kShapes{{
    {Sprite::Shape::Image, "image"},
    {Sprite::Shape::Circle, "circle"},
    {Sprite::Shape::Rounded, "rounded"},
    {Sprite::Shape::Square, "square"},
    {Sprite::Shape::Diamond, "diamond"},
    {Sprite::Shape::Hexagon, "hexagon"},
    {Sprite::Shape::Star, "star"},
    {Sprite::Shape::Heart, "heart"},
    {Sprite::Shape::Drop, "drop"},
    {Sprite::Shape::Shield, "shield"},
}};

// Fills the error and hands back the null that FromJson returns, so each refusal there is a single
// return statement.
std::shared_ptr<Sprite> Fail(LoadError& error, std::string field, std::string message) {
    error.field = std::move(field);
    error.message = std::move(message);
    return nullptr;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast to unsigned char matters: std::tolower is undefined for negative values other than
    // EOF, which a plain char above 127 can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Writes `out` only once every digit has been read, so bad text leaves the caller's colour as it
// was. In "#8a9bb0" the first pair is 8 * 16 + 10 = 138, giving a red of 138 / 255, about 0.54.
bool ParseHexColor(const std::string& text, Color& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form is opaque.
    float channels[4] = {1, 1, 1, 1};
    // Both accepted lengths are odd, so after the '#' the digits pair up and text[i + 1] stays in
    // range.
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

const char* Sprite::ShapeName(Shape s) {
    for (const auto& [shape, name] : kShapes)
        if (shape == s) return name;
    return "?";
}

std::shared_ptr<Sprite> Sprite::FromJson(const sw::Json& json, LoadError& error) {
    if (!json.is_object()) return Fail(error, "", "a sprite is a JSON object");
    auto sprite = std::make_shared<Sprite>();
    bool hasShape = false;
    for (const auto& [key, value] : json.items()) {
        if (key == "shape" || key == "glyph" || key == "image" || key == "name" || key == "look" ||
            key == "color" || key == "accent") {
            // Checked before value.get<std::string>(), which throws on any other JSON type.
            if (!value.is_string()) return Fail(error, key, "expected a string");
        } else {
            return Fail(error, key,
                        "unknown member (expected shape, color, accent, glyph, image, name, look)");
        }
        const std::string text = value.get<std::string>();
        if (key == "shape") {
            hasShape = false;
            for (const auto& [shape, name] : kShapes)
                if (text == name && shape != Shape::Image) {
                    sprite->shape = shape;
                    hasShape = true;
                }
            if (!hasShape)
                return Fail(error, key,
                            "unknown shape \"" + text +
                                "\" (circle, rounded, square, diamond, hexagon, star, heart, drop, shield)");
        } else if (key == "color" || key == "accent") {
            if (!ParseHexColor(text, key == "color" ? sprite->color : sprite->accent))
                return Fail(error, key, "expected \"#rrggbb\" or \"#rrggbbaa\", got \"" + text + "\"");
        } else if (key == "glyph") {
            sprite->glyph = text;
        } else if (key == "image") {
            // Refused before any look at the disk, so the answer tells nothing of files outside.
            if (!StaysUnderRoot(text))
                return Fail(error, key, "the image path leaves the asset root (absolute, or with \"..\")");
            sprite->image = text;
        } else if (key == "name") {
            sprite->name = text;
        } else {
            sprite->look = text;
        }
    }
    // Equal flags mean both or neither was given. An empty "image" string counts as no image, so
    // alone it is reported as a missing shape.
    if (hasShape == !sprite->image.empty())
        return Fail(error, hasShape ? "image" : "shape",
                    "a sprite has either a shape or an image, not both or neither");
    // Without a shape member, sprite->shape keeps its default, Image. Only the file's readability
    // is tested here, not whether its contents decode.
    if (!hasShape) {
        if (!FileReadable(Resources::FilePath(sprite->image, "")))
            return Fail(error, "image", "no image file \"" + Resources::FilePath(sprite->image, "") + "\"");
    }
    return sprite;
}

void Sprite::RegisterAssetType() {
    // Once: registering again would drop the loader's cached sprites.
    static bool registered = false;
    if (registered) return;
    registered = true;
    Resources::RegisterAssetType<Sprite>(
        [](const sw::Json& json, LoadError& error) -> std::shared_ptr<Asset> {
            return FromJson(json, error);
        });
}

}  // namespace sw
