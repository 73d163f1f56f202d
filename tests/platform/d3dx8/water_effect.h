// The water effect text as the scene embeds it (carriage-return line ends),
// for the effect tests and as a fuzz seed.
#pragma once

namespace d3dx8test {

// Holds one effect file as a single null-terminated string, joined by the compiler from adjacent
// literals that each spell out their own CR LF. Its one technique has one pass: stage 0 looks up
// the cube map tENV with the camera-space reflection vector, turned by mENV, and blends it over
// the diffuse colour by diffuse alpha, while stage 1 is disabled. Being inline, the constant can
// be included from several sources without duplicate definitions.
inline constexpr const char* kWaterEffect =
    "//\r\n"
    "// Water effect\r\n"
    "//\r\n"
    "matrix mENV;    // Environment map transform\r\n"
    "texture tENV;   // Cubic environment map\r\n"
    "\r\n"
    "technique T0\r\n"
    "{\r\n"
    "    pass P0\r\n"
    "    {\r\n"
    "        VertexShader = xyz | normal | diffuse;\r\n"
    "\r\n"
    "        Lighting         = True;\r\n"
    "        SpecularEnable   = True;\r\n"
    "\r\n"
    "        // Stage0\r\n"
    "        ColorOp[0]   = BlendDiffuseAlpha;\r\n"
    "        ColorArg1[0] = Texture;\r\n"
    "        ColorArg2[0] = Diffuse;\r\n"
    "        AlphaOp[0]   = SelectArg2;\r\n"
    "        AlphaArg2[0] = Diffuse;\r\n"
    "        MinFilter[0] = Linear;\r\n"
    "        MagFilter[0] = Linear;\r\n"
    "        MipFilter[0] = Point;\r\n"
    "        Texture[0] = <tENV>;\r\n"
    "        TextureTransform[0] = <mENV>;\r\n"
    "        TextureTransformFlags[0] = Count3;\r\n"
    "        TexCoordIndex[0] = CameraSpaceReflectionVector;\r\n"
    "\r\n"
    "        // Stage1\r\n"
    "        ColorOp[1] = Disable;\r\n"
    "        AlphaOp[1] = Disable;\r\n"
    "    }\r\n"
    "}\r\n"
    "";

} // namespace d3dx8test
