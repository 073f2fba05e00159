// stackway-fontbake IN.ttf OUT: bakes the distance-field atlas at build time,
// so the game starts without baking and the web bundle ships no TrueType file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gl/font.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: stackway-fontbake IN.ttf OUT\n  bakes the distance-field atlas of a TrueType font\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: stackway-fontbake IN.ttf OUT\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    sw::gl::Font font;
    std::string error;
    if (!font.Load(in, error)) {
        std::fprintf(stderr, "stackway-fontbake: %s\n", error.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes = font.Serialize();
    // Written beside and renamed, so a failed bake never leaves half an atlas.
    const std::string tmp = out + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "stackway-fontbake: %s: cannot write the file\n", out.c_str());
        return 1;
    }
    return 0;
}
