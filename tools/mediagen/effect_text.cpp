// The water effect, kept as lines so the line ends are written, not typed.
#include "tools/mediagen/effect_text.h"

#include <cstring>

namespace mediagen {

// Builds a new vector on each call. The text carries no terminating zero, so its length is the
// vector's size.
std::vector<uint8_t> WaterEffectText()
{
    // The order here is the order in the output. An empty string becomes a blank line, that is,
    // just the two line-end bytes.
    static const char* const lines[] = {
        "//",
        "// Water effect",
        "//",
        "",
        "matrix mENV;    // Environment map transform",
        "texture tENV;   // Cubic environment map",
        "",
        "technique T0",
        "{",
        "    pass P0",
        "    {",
        "        VertexShader = xyz | normal | diffuse;",
        "",
        "        Lighting         = True;",
        "        SpecularEnable   = True;",
        "",
        "        // Stage0",
        "        ColorOp[0]   = BlendDiffuseAlpha;",
        "        ColorArg1[0] = Texture;",
        "        ColorArg2[0] = Diffuse;",
        "        AlphaOp[0]   = SelectArg2;",
        "        AlphaArg2[0] = Diffuse;",
        "        MinFilter[0] = Linear;",
        "        MagFilter[0] = Linear;",
        "        MipFilter[0] = Point;",
        "        Texture[0] = <tENV>;",
        "        TextureTransform[0] = <mENV>;",
        "        TextureTransformFlags[0] = Count3;",
        "        TexCoordIndex[0] = CameraSpaceReflectionVector;",
        "",
        "        // Stage1",
        "        ColorOp[1] = Disable;",
        "        AlphaOp[1] = Disable;",
        "    }",
        "}",
    };
    std::vector<uint8_t> text;
    for (const char* line : lines) {
        // strlen leaves out the terminator, so no zero byte gets between the lines: "{" yields
        // three bytes, the brace, carriage return and line feed. The last line gets its line end
        // as well.
        text.insert(text.end(), line, line + std::strlen(line));
        text.push_back('\r');
        text.push_back('\n');
    }
    return text;
}

} // namespace mediagen
