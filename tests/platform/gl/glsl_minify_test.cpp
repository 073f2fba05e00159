// The shaders' minifier: what it drops, and the spaces and lines GLSL cannot lose.
#include "platform/gl/glsl_minify.h"

#include <gtest/gtest.h>

#include <string>

namespace sw::gl {
namespace {

std::string Minify(std::string_view src) {
    std::string out(MinifyGlsl(src, nullptr), '\0');
    MinifyGlsl(src, out.data());
    return out;
}

TEST(MinifyGlsl, DropsCommentsAndLayoutButKeepsTokensApart) {
    struct Case {
        const char* src;
        const char* want;
    };
    const Case cases[] = {
        {"\nvoid main() {\n    gl_FragColor = vec4(1.0);\n}\n", "void main(){gl_FragColor=vec4(1.0);}"},
        {"uniform float uMode;  // 0 lit, 1 unlit\nvarying vec2 vUv;",
         "uniform float uMode;varying vec2 vUv;"},
        {"float a = b /* half */ * 0.5;", "float a=b*0.5;"},
        {"mat4 /* x */m;", "mat4 m;"},
        // Joined, these would be a decrement, an increment or a comment.
        {"x = a - -b + +c;", "x=a- -b+ +c;"},
        {"x = a / /**/ b;", "x=a/b;"},
        {"y = 1.0 .x;", "y=1.0 .x;"},
        // The preprocessor reads lines.
        {"#ifdef GL_ES\n  precision highp float;\n#endif\nvoid f() {}",
         "#ifdef GL_ES\nprecision highp float;\n#endif\nvoid f(){}"},
        {"int a; #define N 3", "int a;\n#define N 3\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Minify(c.src), c.want) << c.src;
}

constexpr char kShader[] = R"(
// lit
void main() { gl_FragColor = vec4(0.5); }
)";

TEST(MinifyGlsl, IsMadeWhileCompiling) {
    static_assert(kMinifiedGlsl<kShader>.size() == sizeof "void main(){gl_FragColor=vec4(0.5);}");
    EXPECT_STREQ(kMinifiedGlsl<kShader>.data(), "void main(){gl_FragColor=vec4(0.5);}");
}

}  // namespace
}  // namespace sw::gl
