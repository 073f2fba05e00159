// stackway-fontbake [--em PX] [--glyphs FILE] [--far-step N] IN.ttf OUT: bakes the distance-field
// atlas at build time, so the game starts without baking and the web bundle ships
// no TrueType file. The web bakes a smaller atlas of only the characters it draws.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gl/font.h"

namespace {
constexpr const char* kUsage =
    "usage: stackway-fontbake [--em PX] [--glyphs FILE] [--far-step N] IN.ttf OUT\n"
    "  bakes the distance-field atlas of a TrueType font\n"
    "  --em PX        the em's height in pixels (default 56)\n"
    "  --glyphs FILE  ink only the characters in FILE (the others keep their metrics)\n"
    "  --far-step N   distances well away from the edge to multiples of N (1 to 16, default 1)\n";

// A build tool: streams cost nothing here.
bool ReadText(const std::string& path, std::string& out) {
    // Binary mode hands over the bytes untouched. A line break in the list does no harm: the baker
    // looks up only characters 32 to 126, so it matches none of them.
    std::ifstream f(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    // A file that fails to open sets the fail bit alone, so both tests are false. An empty file
    // still succeeds, and an empty list means every character gets ink.
    return f.good() || f.eof();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", kUsage);
        return 0;
    }
    sw::gl::BakeOptions options;
    std::vector<std::string> files;
    // Flags and file names may come in any order. A flag with a value takes the next argument
    // whatever it looks like, so "--em --glyphs" fails as a bad number.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--em" || arg == "--glyphs" || arg == "--far-step") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "stackway-fontbake: %s needs a value\n%s", arg.c_str(), kUsage);
                return 2;
            }
            const std::string value = argv[++i];
            if (arg == "--em") {
                char* end = nullptr;
                options.emPixels = std::strtof(value.c_str(), &end);
                // `end` stops at the first character that is not part of the number: "56px" leaves
                // it at 'p' and is refused, while "abc" or an empty value leaves it at the start.
                if (end == value.c_str() || *end || options.emPixels < 8 || options.emPixels > 512) {
                    std::fprintf(stderr,
                                 "stackway-fontbake: --em needs a pixel height from 8 to 512, got \"%s\"\n",
                                 value.c_str());
                    return 2;
                }
            } else if (arg == "--far-step") {
                char* end = nullptr;
                const long step = std::strtol(value.c_str(), &end, 10);
                // A number too large for a long comes back as the largest long, so the upper bound
                // refuses it too.
                if (end == value.c_str() || *end || step < 1 || step > 16) {
                    std::fprintf(stderr,
                                 "stackway-fontbake: --far-step needs a step from 1 to 16, got \"%s\"\n",
                                 value.c_str());
                    return 2;
                }
                options.farStep = static_cast<int>(step);
            } else if (!ReadText(value, options.glyphs)) {
                std::fprintf(stderr, "stackway-fontbake: %s: cannot read the glyph list\n", value.c_str());
                return 1;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "stackway-fontbake: unknown flag \"%s\"\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    // Exit code 2 means a mistake on the command line; 1 means a file could not be read, baked or
    // written.
    if (files.size() != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const std::string &in = files[0], &out = files[1];
    sw::gl::Font font;
    std::string error;
    // The options matter only when IN is baked here: input that already starts with the atlas
    // magic is read back as it is.
    if (!font.Load(in, error, options)) {
        std::fprintf(stderr, "stackway-fontbake: %s\n", error.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes = font.Serialize();
    // Written beside and renamed, so a failed bake never leaves half an atlas.
    const std::string tmp = out + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the last buffered bytes, so its failure counts as well. It stands first in
    // the condition so that the file is closed even after a short write.
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "stackway-fontbake: %s: cannot write the file\n", out.c_str());
        return 1;
    }
    return 0;
}
