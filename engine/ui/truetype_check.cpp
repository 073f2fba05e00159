// The reads of stb_truetype, checked against the file: the table directory, the
// fixed fields of head, hhea and maxp, the metrics, the character map and the
// glyphs it gives for the characters drawn, the glyph locations and each glyph's
// outline, and the kerning pairs (kern, and GPOS's pair adjustments).
#include "engine/ui/truetype_check.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "stb_truetype.h"

namespace sw {
namespace {

// A table's place in the file: `at` counts from the start of the file, not from the font's offset.
// `found` tells a missing table from one of zero length.
struct Table {
    size_t at = 0, size = 0;
    bool found = false;
};

// One check of one font. Run fills the Table members from the directory, and the private steps
// then read through them, each returning an empty string or the first problem it meets.
class Check {
public:
    Check(const std::vector<unsigned char>& ttf) : b_(ttf) {}

    // The order matters: the directory comes first, then the minimum sizes that let later steps
    // read fixed fields, then the glyph count those steps measure against.
    std::string Run(int offset) {
        // stbtt_GetFontOffsetForIndex gives -1 when the file holds no font at the index asked for.
        if (offset < 0) return "no font in the file";
        const size_t dir = static_cast<size_t>(offset);
        if (!Inside(dir, 12)) return "the table directory runs past the end of the file";
        const size_t tables = U16(dir + 4);
        // Each directory record is 16 bytes: the tag at 0, the table's offset at 8 and its length
        // at 12.
        if (!Inside(dir + 12, 16 * tables)) return "the table directory runs past the end of the file";
        for (size_t i = 0; i < tables; ++i) {
            const size_t record = dir + 12 + 16 * i;
            const std::string tag(reinterpret_cast<const char*>(&b_[record]), 4);
            const size_t start = U32(record + 8), length = U32(record + 12);
            if (!Inside(start, length))
                return "table \"" + tag + "\" (" + std::to_string(length) + " bytes at " +
                       std::to_string(start) + ") runs past the end of the file (" +
                       std::to_string(b_.size()) + " bytes)";
            Table* t = tag == "head"   ? &head_
                       : tag == "hhea" ? &hhea_
                       : tag == "maxp" ? &maxp_
                       : tag == "hmtx" ? &hmtx_
                       : tag == "cmap" ? &cmap_
                       : tag == "loca" ? &loca_
                       : tag == "glyf" ? &glyf_
                       : tag == "kern" ? &kern_
                       : tag == "GPOS" ? &gpos_
                                       : nullptr;
            // With a repeated tag the first record wins, as in stb's own table search, so the
            // table checked is the one stb reads.
            if (t && !t->found) *t = {start, length, true};
        }
        // The sizes cover the fixed fields read below without a further test: head up to offset
        // 50, hhea up to 34, and cmap's record count at 2.
        for (auto [name, t, least] :
             {std::tuple{"head", &head_, 54}, {"hhea", &hhea_, 36}, {"cmap", &cmap_, 4}})
            if (!t->found || t->size < static_cast<size_t>(least))
                return std::string("table \"") + name + "\" is " + (t->found ? "too short" : "missing");
        if (!maxp_.found || maxp_.size < 6)
            return std::string("table \"maxp\" is ") + (maxp_.found ? "too short" : "missing");
        // Set before any step below runs: Metrics, Outlines and Mapped all take their limits from
        // it.
        glyphs_ = U16(maxp_.at + 4);
        if (std::string p = Metrics(); !p.empty()) return p;
        if (std::string p = CharacterMap(); !p.empty()) return p;
        if (std::string p = Outlines(); !p.empty()) return p;
        if (std::string p = Kerning(); !p.empty()) return p;
        if (std::string p = Positioning(); !p.empty()) return p;
        // Last because it runs stb itself on the font, which should happen only after the steps
        // above have passed.
        return Mapped(offset);
    }

private:
    // Compares n with the room left rather than adding at + n, which could wrap for a huge value.
    // The first test keeps the subtraction from going below zero: in 12 bytes, at 10 with n 5
    // fails because only 2 remain.
    bool Inside(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // Here `at` counts from the table's start. Run has already placed the whole table inside the
    // file, so a range within the table is within the file too.
    static bool Within(const Table& t, size_t at, size_t n) { return at <= t.size && n <= t.size - at; }
    // Font files are big-endian. Neither reader checks bounds, so callers must have covered the
    // bytes with Inside, Within or a comparison with the end.
    uint32_t U16(size_t at) const { return uint32_t{b_[at]} << 8 | b_[at + 1]; }
    uint32_t U32(size_t at) const { return U16(at) << 16 | U16(at + 2); }

    std::string Metrics() {
        if (!hmtx_.found) return "table \"hmtx\" is missing";
        const size_t longs = U16(hhea_.at + 34);
        // stb reads the last long metric for every glyph past them: there must be one.
        if (longs == 0) return "table \"hhea\" names no horizontal metrics";
        // A long metric takes 4 bytes, an advance and a bearing; glyphs past the long ones have a
        // 2-byte bearing only. With 100 glyphs and 3 long metrics that is 12 + 194 = 206 bytes.
        // The condition keeps glyphs_ - longs from wrapping when there are more metrics than
        // glyphs.
        const size_t bytes = 4 * longs + (glyphs_ > longs ? 2 * (glyphs_ - longs) : 0);
        if (!Within(hmtx_, 0, bytes))
            return "table \"hmtx\" is shorter than its " + std::to_string(longs) + " metrics";
        return {};
    }

    // Tests every subtable listed, not only the one stb would choose. A record is 8 bytes, and the
    // subtable offset at its byte 4 counts from the start of cmap.
    std::string CharacterMap() {
        const size_t count = U16(cmap_.at + 2);
        if (!Within(cmap_, 4, 8 * count)) return "table \"cmap\": its encoding records run past its end";
        for (size_t i = 0; i < count; ++i) {
            const size_t record = cmap_.at + 4 + 8 * i;
            const size_t sub = U32(record + 4);
            if (!Within(cmap_, sub, 4))
                return "table \"cmap\": subtable " + std::to_string(i) + " lies past its end";
            const size_t at = cmap_.at + sub, format = U16(at);
            size_t length = 0;
            if (format == 12 || format == 13) {
                if (!Within(cmap_, sub, 16))
                    return "table \"cmap\": subtable " + std::to_string(i) + " is cut short";
                // Formats 12 and 13 hold a 32-bit group count at byte 12 and then 12 bytes a
                // group, so 10 groups need 16 + 120 = 136 bytes.
                length = 16 + 12 * size_t{U32(at + 12)};
            } else {
                length = U16(at + 2);
                if (format == 4) {
                    if (length < 16 || !Within(cmap_, sub, 16))
                        return "table \"cmap\": subtable " + std::to_string(i) + " is cut short";
                    // The stated length may be smaller than the segment arrays need, so the larger
                    // of the two is tested. The field at 6 is twice the segment count: a value of
                    // 8 means 4 segments, hence 16 + 32 = 48 bytes.
                    length = std::max(length, 16 + 8 * size_t{U16(at + 6) >> 1});
                } else if (format == 6 && Within(cmap_, sub, 10)) {
                    length = std::max<size_t>(length, 10 + 2 * size_t{U16(at + 8)});
                }
            }
            if (!Within(cmap_, sub, length))
                return "table \"cmap\": subtable " + std::to_string(i) + " (format " +
                       std::to_string(format) + ") runs past its end";
            // Only after the length test, which guarantees that the segment arrays GlyphArray
            // walks are inside the table.
            if (format == 4)
                if (std::string p = GlyphArray(at, i); !p.empty()) return p;
        }
        return {};
    }

    // Format 4 reaches its glyph ids through offsets of its own: each read must stay in the table.
    std::string GlyphArray(size_t at, size_t index) {
        const size_t segs = U16(at + 6) >> 1;
        // The end codes come first, then 2 bytes of padding, the start codes, the deltas and the
        // range offsets, each array 2 * segs bytes long.
        const size_t ends = at + 14, starts = ends + 2 * segs + 2, ranges = starts + 4 * segs;
        for (size_t s = 0; s < segs; ++s) {
            const size_t range = U16(ranges + 2 * s);
            // A zero range offset means the glyph id comes from the delta alone, with no further
            // read.
            if (range == 0) continue;
            const size_t first = U16(starts + 2 * s), last = U16(ends + 2 * s);
            if (last < first) continue;
            // The range offset counts from its own position in the file. The segment's last
            // character reads furthest, so testing it covers the rest: for characters 65 to 90 it
            // lies 50 bytes past the first one's entry.
            const size_t read = ranges + 2 * s + range + 2 * (last - first);
            if (read + 2 > cmap_.at + cmap_.size)
                return "table \"cmap\": subtable " + std::to_string(index) + " points past its end";
        }
        return {};
    }

    std::string Outlines() {
        // CFF outlines (OpenType without glyf) go through a reader of their own that is not checked.
        if (!glyf_.found) return "table \"glyf\" is missing (only TrueType outlines are read)";
        if (!loca_.found) return "table \"loca\" is missing";
        const bool longOffsets = U16(head_.at + 50) != 0;
        const size_t entry = longOffsets ? 4 : 2;
        // One entry more than there are glyphs, because a glyph ends where the next begins. Ten
        // glyphs with short offsets need 22 bytes.
        if (!Within(loca_, 0, entry * (glyphs_ + 1)))
            return "table \"loca\" is shorter than its " + std::to_string(glyphs_) + " glyphs";
        // The component glyphs of each composite, gathered by GlyphInside during the bounds pass
        // and followed by Acyclic after it. Simple glyphs keep an empty list.
        std::vector<std::vector<size_t>> parts(glyphs_);
        for (size_t g = 0; g < glyphs_; ++g) {
            const size_t from = Location(g, longOffsets), to = Location(g + 1, longOffsets);
            if (from > to || to > glyf_.size)
                return "table \"glyf\": glyph " + std::to_string(g) + " lies past the table's end";
            // Equal offsets mean a glyph without an outline, such as a space, and there is nothing
            // to walk.
            if (from != to && !GlyphInside(from, to, parts[g]))
                return "table \"glyf\": glyph " + std::to_string(g) + " runs past its own end";
        }
        // stb draws a composite's parts by recursion: a glyph made of itself would never end.
        std::vector<char> state(glyphs_, 0);  // 0 unseen, 1 on the path, 2 done
        for (size_t g = 0; g < glyphs_; ++g)
            if (!Acyclic(g, parts, state))
                return "table \"glyf\": glyph " + std::to_string(g) + " is made of itself";
        return {};
    }

    // A depth-first walk with its own stack, so deeply nested composites cannot exhaust the call
    // stack. `state` is shared between roots, so a glyph finished under one is not walked again
    // under another.
    bool Acyclic(size_t root, const std::vector<std::vector<size_t>>& parts, std::vector<char>& state) const {
        std::vector<std::pair<size_t, size_t>> path{{root, 0}};
        if (state[root]) return true;
        state[root] = 1;
        while (!path.empty()) {
            auto& [g, next] = path.back();
            if (next == parts[g].size()) {
                state[g] = 2;
                path.pop_back();
                continue;
            }
            // `next` moves on before the push below: g and next refer into `path`, and
            // emplace_back may move its storage.
            const size_t part = parts[g][next++];
            // Meeting a glyph still on the path closes a loop. One in state 2 is merely shared, as
            // when two accented letters use the same base. A part number the font does not have
            // also fails, since it has no entry in `parts`.
            if (part >= glyphs_ || state[part] == 1) return false;
            if (state[part] == 0) {
                state[part] = 1;
                path.emplace_back(part, 0);
            }
        }
        return true;
    }

    size_t Location(size_t g, bool longOffsets) const {
        // Short entries store half the offset: 150 means byte 300 of glyf.
        return longOffsets ? U32(loca_.at + 4 * g) : 2 * size_t{U16(loca_.at + 2 * g)};
    }

    // Walks the outline as stb decodes it: contours, instructions, flags and coordinates, or a
    // composite's component records.
    bool GlyphInside(size_t from, size_t to, std::vector<size_t>& parts) const {
        const size_t at = glyf_.at + from, end = glyf_.at + to;
        // The glyph header is 10 bytes: the contour count and four bounding box values.
        if (end - at < 10) return false;
        // Read as signed, because a negative count marks a composite: 0xFFFF is -1.
        const int contours = static_cast<int16_t>(U16(at));
        size_t p = at + 10;
        if (contours >= 0) {
            // Room for one end point per contour and the instruction length. A glyph of zero
            // contours may stop at its header.
            if (end - p < 2 * static_cast<size_t>(contours) + 2) return contours == 0;
            // The last contour's end point is the index of the last point: contours ending at 3
            // and 7 make 8 points.
            const size_t points = contours ? U16(p + 2 * (contours - 1)) + size_t{1} : 0;
            p += 2 * static_cast<size_t>(contours);
            // Skips the instruction length and the instructions. This can carry p past `end`, so
            // the loop tests p before each read and the final return tests it before subtracting.
            p += 2 + U16(p);
            size_t xBytes = 0, yBytes = 0;
            for (size_t n = 0; n < points;) {
                if (p >= end) return false;
                const unsigned flag = b_[p++];
                size_t repeat = 1;
                // Bit 8 says the next byte counts further points with the same flag: a 3 there
                // covers 4 points in all.
                if (flag & 8) {
                    if (p >= end) return false;
                    repeat += b_[p++];
                }
                // An x coordinate takes one byte when bit 2 is set, none when only bit 16 is (same
                // as the previous point), else two. Bits 4 and 32 do the same for y.
                xBytes += repeat * ((flag & 2) ? 1 : (flag & 16) ? 0 : 2);
                yBytes += repeat * ((flag & 4) ? 1 : (flag & 32) ? 0 : 2);
                n += repeat;
            }
            return p <= end && xBytes + yBytes <= end - p;
        }
        for (;;) {
            if (end - p < 4) return false;
            const unsigned flags = U16(p);
            // Flags and glyph index take 4 bytes, then come two arguments of 2 bytes each with bit
            // 1, else of 1 byte each. Bits 8, 64 and 128 add one, two or four 2-byte scale values.
            // Flags 0x21 give 8 bytes, and bit 32 says another component follows.
            size_t size = 4 + ((flags & 1) ? 4 : 2);
            size += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
            if (end - p < size) return false;
            parts.push_back(U16(p + 2));
            p += size;
            if (!(flags & 32)) return true;
        }
    }

    std::string Kerning() {
        // Kerning is optional, so no table, or one without subtables, is no problem. The size test
        // comes before the read of the count at byte 2.
        if (!kern_.found || kern_.size < 4 || U16(kern_.at + 2) < 1) return {};
        if (kern_.size < 18) return "table \"kern\" is too short";
        if (U16(kern_.at + 8) != 1) return {};  // stb reads only a horizontal first subtable
        // Pairs start at byte 18 and take 6 bytes each: left glyph, right glyph and value. 100
        // pairs need 600 bytes after the header.
        if (!Within(kern_, 18, 6 * size_t{U16(kern_.at + 10)}))
            return "table \"kern\": its pairs run past its end";
        return {};
    }

    // stb looks a character's metrics up by the glyph the map gives, unchecked: each drawn
    // character's glyph must be one the font has.
    std::string Mapped(int offset) const {
        stbtt_fontinfo info;
        if (!stbtt_InitFont(&info, b_.data(), offset)) return "not a TrueType font stb_truetype can read";
        for (int c = 32; c < 127; ++c)
            if (const int g = stbtt_FindGlyphIndex(&info, c); g < 0 || static_cast<size_t>(g) >= glyphs_)
                return "table \"cmap\" maps '" + std::string(1, static_cast<char>(c)) + "' to glyph " +
                       std::to_string(g) + " of " + std::to_string(glyphs_);
        return {};
    }

    // The pair adjustments stb reads for kerning (lookups of type 2): every offset and array it
    // follows, inside the table.
    std::string Positioning() const {
        if (!gpos_.found) return {};
        const std::string bad = "table \"GPOS\": its pair adjustments run past its end";
        if (gpos_.size < 10) return "table \"GPOS\" is too short";
        if (U16(gpos_.at) != 1 || U16(gpos_.at + 2) != 0) return {};  // stb reads version 1.0 only
        const size_t list = U16(gpos_.at + 8);
        if (!Within(gpos_, list, 2)) return bad;
        const size_t lookups = U16(gpos_.at + list);
        if (!Within(gpos_, list + 2, 2 * lookups)) return bad;
        for (size_t i = 0; i < lookups; ++i) {
            // Offsets nest: a lookup's counts from the lookup list, a subtable's from its lookup.
            // All are turned into positions from the start of GPOS, which is what Within expects.
            const size_t lookup = list + U16(gpos_.at + list + 2 + 2 * i);
            if (!Within(gpos_, lookup, 6)) return bad;
            if (U16(gpos_.at + lookup) != 2) continue;
            const size_t subs = U16(gpos_.at + lookup + 4);
            if (!Within(gpos_, lookup + 6, 2 * subs)) return bad;
            for (size_t s = 0; s < subs; ++s)
                if (!PairTableInside(lookup + U16(gpos_.at + lookup + 6 + 2 * s))) return bad;
        }
        return {};
    }

    bool PairTableInside(size_t t) const {
        // 16 bytes reach the two class counts at 12 and 14 that format 2 reads below. Every offset
        // inside the subtable counts from t.
        if (!Within(gpos_, t, 16)) return false;
        const size_t format = U16(gpos_.at + t);
        if (!CoverageInside(t + U16(gpos_.at + t + 2))) return false;
        if (format == 1) {
            const size_t sets = U16(gpos_.at + t + 8);
            if (!Within(gpos_, t + 10, 2 * sets)) return false;
            for (size_t i = 0; i < sets; ++i) {
                const size_t set = t + U16(gpos_.at + t + 10 + 2 * i);
                // A set is a pair count and then 4 bytes a pair, the second glyph and one value.
                // The count itself must be inside before it is read.
                if (!Within(gpos_, set, 2) || !Within(gpos_, set + 2, 4 * size_t{U16(gpos_.at + set)}))
                    return false;
            }
            return true;
        }
        if (format != 2) return true;
        if (!ClassesInside(t + U16(gpos_.at + t + 8)) || !ClassesInside(t + U16(gpos_.at + t + 10)))
            return false;
        const size_t classes1 = U16(gpos_.at + t + 12), classes2 = U16(gpos_.at + t + 14);
        // One 2-byte value for each pairing of a first and a second class: 3 by 4 classes take 24
        // bytes after the 16-byte header.
        return Within(gpos_, t + 16, 2 * classes1 * classes2);
    }

    bool CoverageInside(size_t c) const {
        if (!Within(gpos_, c, 4)) return false;
        const size_t format = U16(gpos_.at + c), n = U16(gpos_.at + c + 2);
        // Format 2 lists glyph ranges of 6 bytes each, otherwise there is a 2-byte glyph id per
        // entry.
        return Within(gpos_, c + 4, (format == 2 ? 6 : 2) * n);
    }

    bool ClassesInside(size_t c) const {
        if (!Within(gpos_, c, 6)) return false;
        const size_t format = U16(gpos_.at + c);
        // Format 2 has its count at 2 and 6-byte ranges from 4. Otherwise the count is at 4, after
        // the first glyph, with 2-byte classes from 6. The 6 bytes tested above cover either
        // count.
        return format == 2 ? Within(gpos_, c + 4, 6 * size_t{U16(gpos_.at + c + 2)})
                           : Within(gpos_, c + 6, 2 * size_t{U16(gpos_.at + c + 4)});
    }

    // A reference, not a copy: the font's bytes must outlive the Check.
    const std::vector<unsigned char>& b_;
    Table head_, hhea_, maxp_, hmtx_, cmap_, loca_, glyf_, kern_, gpos_;
    size_t glyphs_ = 0;
};

}  // namespace

std::string TrueTypeProblem(const std::vector<unsigned char>& ttf, int offset) {
    // A fresh Check for each call, so nothing found in one font carries over to the next.
    return Check(ttf).Run(offset);
}

}  // namespace sw
