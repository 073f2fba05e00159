// What stb_truetype reads of a font, checked against the file before it reads
// it: stb trusts every table length and offset, so a cut-short or damaged file
// would be read past its end. The metrics loader and the atlas baker both ask.
#pragma once
#include <string>
#include <vector>

namespace sw {

// Empty when every table, record and glyph stb_truetype reads lies inside the
// file; else what does not, naming the table ("table \"glyf\": glyph 12 runs
// past the table's end"). `offset` is the font's start (stbtt_GetFontOffsetForIndex).
std::string TrueTypeProblem(const std::vector<unsigned char>& ttf, int offset);

}  // namespace sw
