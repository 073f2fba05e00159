// Sprite assets: the icons of the game. A sprite is a small JSON file under the
// asset root ("Sprites/Skins/Skin0" is assets/Sprites/Skins/Skin0.json), either
// a description the renderer draws (a shape in a fill and an accent colour,
// with an optional pictogram) or a reference to an image file:
//   {"name": "Robot", "shape": "rounded", "color": "#8a9bb0", "accent": "#ffd23f",
//    "glyph": "skin-robot", "look": "steel cube with a yellow visor"}
//   {"name": "Coin", "image": "Sprites/Coin.png"}
// "name" is what a screen may show, "look" a few words on what the item looks
// like (for a skin: the avatar model's colours and form). Unknown members,
// unknown shapes, bad colours and missing images are load errors.
#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/resources/resources.h"

namespace sw {

class Sprite : public Asset {
public:
    enum class Shape { Image, Circle, Rounded, Square, Diamond, Hexagon, Star, Heart, Drop, Shield };

    Shape shape = Shape::Image;  // Image: drawn from `image`
    Color color{1, 1, 1, 1};     // fill of the shape
    Color accent{1, 1, 1, 1};    // outline and pictogram
    std::string glyph;           // pictogram id ("skin-robot"), empty for none
    std::string image;           // image file under the asset root, for Shape::Image
    std::string name;
    std::string look;

    // "circle" for Shape::Circle; "image" for Shape::Image.
    static const char* ShapeName(Shape s);

    // Reads a description; null with error.field and error.message set on bad input.
    static std::shared_ptr<Sprite> FromJson(const sw::Json& json, LoadError& error);
    // Makes Resources::Load<Sprite> read sprite files; later calls do nothing.
    static void RegisterAssetType();
};

// "#rrggbb" or "#rrggbbaa"; false for anything else.
bool ParseHexColor(const std::string& text, Color& out);

}  // namespace sw
