// GLSL for the fixed-function pipeline as Direct3D 8 defines it: lighting in
// camera space (ambient, diffuse N.L, specular (N.H)^P with the local
// viewer), material sources, texture coordinate generation and transform,
// and the texture stage cascade with the specular sum after texturing.
#include "platform/d3d8/ff_program.h"

#include "platform/d3d8/glsl_text.h"

#include <cstdio>

namespace d3d8 {

// Reads the key as raw memory, padding included, so two keys with equal fields but different
// padding bytes would hash apart and miss each other in a lookup. Whoever fills a key must start
// from zeroed storage.
size_t ProgramKeyHash::operator()(const ProgramKey& k) const
{
    // FNV-1a over the key bytes; keys are small and zero-padded.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&k);
    size_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof k; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

namespace {

// Picks the GLSL expression for one material colour while the text is being built. A vertex colour
// is used only when the key enables it and the vertex carries it: a source of D3DMCS_COLOR2
// without a specular colour falls back to the material uniform.
const char* materialSource(uint8_t source, const VertexKey& k, const char* uniformName)
{
    if (k.colorVertex && source == D3DMCS_COLOR1 && k.hasDiffuse)
        return "inDiffuse";
    if (k.colorVertex && source == D3DMCS_COLOR2 && k.hasSpecular)
        return "inSpecular";
    return uniformName;
}

} // namespace

// The key's choices are settled here in C++, so the shader holds only the code its state needs and
// has no branches on render state. The `out` names and types must stay in step with the inputs
// that GenerateFragmentGlsl declares.
std::string GenerateVertexGlsl(const VertexKey& k)
{
    std::string s =
        "#version 330 core\n"
        "uniform mat4 twWorldView;\n"
        "uniform mat4 twProjection;\n"
        "uniform mat3 twNormalMatrix;\n"
        "uniform vec4 twViewport;\n"
        "uniform mat4 twTexMatrix[8];\n"
        "uniform vec4 twMatDiffuse, twMatAmbient, twMatSpecular, twMatEmissive;\n"
        "uniform float twMatPower;\n"
        "uniform vec4 twGlobalAmbient;\n"
        "uniform vec4 twLightDiffuse[8], twLightSpecular[8], twLightAmbient[8];\n"
        "uniform vec4 twLightPosition[8];   // camera space, w = range\n"
        "uniform vec4 twLightDirection[8];  // camera space, towards the light\n"
        "uniform vec4 twLightAttenuation[8];  // a0, a1, a2, falloff\n"
        "uniform vec4 twLightSpot[8];        // cos(theta/2), cos(phi/2)\n"
        "layout(location = 0) in vec4 inPosition;\n"
        "layout(location = 1) in vec3 inNormal;\n"
        "layout(location = 2) in vec4 inDiffuse;\n"
        "layout(location = 3) in vec4 inSpecular;\n";
    // Only the sets the vertex has are declared, at consecutive locations. The stage loop below
    // checks its index against texCount before naming one, otherwise the shader would not compile.
    for (int i = 0; i < k.texCount; ++i)
        AppendFormat(s, "layout(location = %d) in vec4 inTex%d;\n", kAttrTexCoord0 + i, i);
    s += "out vec4 twDiffuse;\nout vec4 twSpecular;\nout vec4 twTex[8];\nout float twFog;\n"
         "void main() {\n";
    if (k.rhw) {
        // Already transformed vertices go from pixels back to clip space. In a viewport at 0 and
        // 640 wide, x = 320 gives 0 and x = 0 gives -1; y is flipped. Multiplying by w, the
        // inverse of the stored reciprocal, cancels the GPU's division yet keeps interpolation
        // perspective-correct: 0.5 gives w = 2. A stored 0 would divide by zero, so it counts as w
        // = 1.
        s += "vec2 ndc = vec2((inPosition.x - twViewport.x) / twViewport.z * 2.0 - 1.0,\n"
             "                1.0 - (inPosition.y - twViewport.y) / twViewport.w * 2.0);\n"
             "float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n"
             "gl_Position = vec4(ndc, 2.0 * inPosition.z - 1.0, 1.0) * w;\n"
             "vec3 P = vec3(0.0);\nvec3 N = vec3(0.0, 0.0, 1.0);\n";
    } else {
        // Direct3D's clip depth runs from 0 to w, OpenGL's from -w to w, hence 2z - w: z = 0
        // becomes -w and z = w stays w.
        s += "vec4 cam = twWorldView * vec4(inPosition.xyz, 1.0);\n"
             "vec4 clip = twProjection * cam;\n"
             "gl_Position = vec4(clip.x, clip.y, 2.0 * clip.z - clip.w, clip.w);\n"
             "vec3 P = cam.xyz;\n";
        if (k.hasNormal)
            s += k.normalizeNormals ? "vec3 N = normalize(twNormalMatrix * inNormal);\n"
                                    : "vec3 N = twNormalMatrix * inNormal;\n";
        else
            s += "vec3 N = vec3(0.0);\n";
    }
    s += k.localViewer ? "vec3 V = normalize(-P);\n" : "vec3 V = vec3(0.0, 0.0, 1.0);\n";
    // A vertex without colours counts as white diffuse and zero specular, so modulating by the
    // first or adding the second changes nothing.
    s += k.hasDiffuse ? "vec4 vd = inDiffuse;\n" : "vec4 vd = vec4(1.0);\n";
    s += k.hasSpecular ? "vec4 vs = inSpecular;\n" : "vec4 vs = vec4(0.0);\n";
    if (k.lighting && !k.rhw) {
        AppendFormat(s, "vec4 mD = %s;\n", materialSource(k.diffuseSource, k, "twMatDiffuse"));
        AppendFormat(s, "vec4 mA = %s;\n", materialSource(k.ambientSource, k, "twMatAmbient"));
        AppendFormat(s, "vec4 mS = %s;\n", materialSource(k.specularSource, k, "twMatSpecular"));
        AppendFormat(s, "vec4 mE = %s;\n", materialSource(k.emissiveSource, k, "twMatEmissive"));
        s += "vec3 amb = twGlobalAmbient.rgb;\nvec3 dif = vec3(0.0);\nvec3 spe = vec3(0.0);\n";
        // A slot of type 0 adds no code, but the others keep their slot number: the light uniforms
        // must be filled at the same indices as lightType, not packed together.
        for (int i = 0; i < kMaxLights; ++i) {
            uint8_t type = k.lightType[i];
            if (!type)
                continue;
            // Each light gets a GLSL block of its own, so names such as L and att can be declared
            // again for the next one.
            s += "{\n";
            if (type == D3DLIGHT_DIRECTIONAL) {
                AppendFormat(s, "vec3 L = twLightDirection[%d].xyz;\nfloat att = 1.0;\n", i);
            } else {
                // Beyond the range the light is cut to nothing. Within it, a0 = 1, a1 = 0, a2 =
                // 0.01 at distance 10 gives 1 / (1 + 1) = 0.5. The two guards cover a vertex
                // exactly at the light and attenuation factors that are all zero, both of which
                // would divide by zero.
                AppendFormat(
                    s,
                    "vec3 Lv = twLightPosition[%d].xyz - P;\n"
                    "float d = length(Lv);\n"
                    "vec3 L = d > 0.0 ? Lv / d : vec3(0.0);\n"
                    "vec4 a = twLightAttenuation[%d];\n"
                    "float att = d > twLightPosition[%d].w ? 0.0 : 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-30);\n",
                    i, i, i);
                // The cone factor is 1 above the inner cosine, 0 at or below the outer one and a
                // power curve between. With cosines 0.9 and 0.5, rho = 0.7 gives (0.2 / 0.4) to
                // the falloff: 0.5 for a falloff of 1. It scales att, and so all three sums below.
                if (type == D3DLIGHT_SPOT)
                    AppendFormat(s,
                                 "float rho = dot(-L, twLightDirection[%d].xyz);\n"
                                 "vec4 sp = twLightSpot[%d];\n"
                                 "float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 :\n"
                                 "    pow((rho - sp.y) / max(sp.x - sp.y, 1e-30), a.w));\n"
                                 "att *= spot;\n",
                                 i, i);
            }
            AppendFormat(s, "amb += att * twLightAmbient[%d].rgb;\n", i);
            AppendFormat(s, "dif += att * twLightDiffuse[%d].rgb * max(dot(N, L), 0.0);\n", i);
            // GLSL leaves pow(0, 0) undefined, so a power of 0 is handled apart and gives a factor
            // of 1.
            if (k.specularEnable)
                AppendFormat(s,
                             "float nh = max(dot(N, normalize(L + V)), 0.0);\n"
                             "spe += att * twLightSpecular[%d].rgb * (twMatPower > 0.0 ? pow(nh, twMatPower) : 1.0);\n",
                             i);
            s += "}\n";
        }
        // Lights change only the rgb parts; alpha comes straight from the diffuse and specular
        // material sources. The sums may exceed 1 with several lights and are clamped once, here.
        s += "twDiffuse = clamp(vec4(mE.rgb + mA.rgb * amb + mD.rgb * dif, mD.a), 0.0, 1.0);\n"
             "twSpecular = clamp(vec4(mS.rgb * spe, mS.a), 0.0, 1.0);\n";
    } else {
        s += "twDiffuse = clamp(vd, 0.0, 1.0);\ntwSpecular = clamp(vs, 0.0, 1.0);\n";
    }
    // Fog depth: distance from the camera with range fog, else camera-space depth.
    s += k.rangeFog ? "twFog = length(P);\n" : "twFog = abs(P.z);\n";
    // Normalising a zero vector is undefined in GLSL, and N is zero when an untransformed vertex
    // has no normal. Generated coordinates need unit length even where lighting uses N
    // unnormalised.
    s += "vec3 Nn = length(N) > 0.0 ? normalize(N) : N;\n";
    // Every stage's output is written, used or not, so that the fragment shader never reads an
    // undefined coordinate. The key holds the generation mode shifted down by 16 bits, which is
    // why the constants are shifted before comparing.
    for (int st = 0; st < kMaxStages; ++st) {
        uint8_t gen = k.stageTexGen[st];
        uint8_t index = k.stageCoordIndex[st];
        std::string c;
        if (gen == (D3DTSS_TCI_CAMERASPACENORMAL >> 16)) {
            c = "vec4(Nn, 1.0)";
        } else if (gen == (D3DTSS_TCI_CAMERASPACEPOSITION >> 16)) {
            c = "vec4(P, 1.0)";
        } else if (gen == (D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16)) {
            c = "vec4(2.0 * dot(V, Nn) * Nn - V, 1.0)";
        } else if (index < k.texCount) {
            // A missing coordinate reads 1 right after the given ones, 0 beyond.
            char buf[96];
            // The 1 after the given coordinates lets a texture matrix translate them: for a 2D set
            // (u, v, 1, 0) the matrix's third column is added as an offset.
            switch (k.texDims[index]) {
            case 1: snprintf(buf, sizeof buf, "vec4(inTex%u.x, 1.0, 0.0, 0.0)", index); break;
            case 2: snprintf(buf, sizeof buf, "vec4(inTex%u.xy, 1.0, 0.0)", index); break;
            case 3: snprintf(buf, sizeof buf, "vec4(inTex%u.xyz, 1.0)", index); break;
            default: snprintf(buf, sizeof buf, "inTex%u", index); break;
            }
            c = buf;
        } else {
            c = "vec4(0.0, 0.0, 0.0, 1.0)";
        }
        // The matrix belongs to the stage, not to the coordinate set, so two stages can share one
        // set and transform it differently.
        if (k.stageTtfCount[st])
            AppendFormat(s, "twTex[%d] = twTexMatrix[%d] * %s;\n", st, st, c.c_str());
        else
            AppendFormat(s, "twTex[%d] = %s;\n", st, c.c_str());
    }
    s += "}\n";
    return s;
}

// Returns a copy whose colour outputs are not interpolated, to pair with a fragment shader
// generated with flatShade. It finds the declarations by their exact text, so rewording them in
// GenerateVertexGlsl would leave the colours smooth without any error.
std::string FlatColors(const std::string& glsl)
{
    std::string s = glsl;
    for (const char* name : {"out vec4 twDiffuse;", "out vec4 twSpecular;"}) {
        size_t at = s.find(name);
        if (at != std::string::npos)
            s.insert(at, "flat ");
    }
    return s;
}

// The three operations excluded here have no case in operation(), which would treat them as a
// plain first argument. D3DTOP_DISABLE passes because GenerateFragmentGlsl handles it before
// asking for an expression.
bool SupportedTextureOp(DWORD op)
{
    return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE &&
           op != D3DTOP_PREMODULATE;
}

namespace {

// The modifiers nest in a fixed order, complement first and then alpha: a texture argument with
// both becomes vec4((vec4(1.0) - tex).a), one minus alpha in all four channels.
std::string argument(uint8_t arg)
{
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "twDiffuse"; break;
    case D3DTA_CURRENT: v = "cur"; break;
    case D3DTA_TEXTURE: v = "tex"; break;
    case D3DTA_TFACTOR: v = "twTextureFactor"; break;
    case D3DTA_SPECULAR: v = "twSpecular"; break;
    case D3DTA_TEMP: v = "tmp"; break;
    default: v = "vec4(0.0)"; break;
    }
    if (arg & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    if (arg & D3DTA_ALPHAREPLICATE)
        v = "vec4(" + v + ".a)";
    return v;
}

// One operation on vec4 arguments a0, a1, a2; the caller picks .rgb or .a.
const char* operation(uint8_t op)
{
    // Results may leave 0 to 1; the caller clamps them when it stores the stage's result. In the
    // mix() cases a factor of 1 selects a1 and 0 selects a2.
    switch (op) {
    case D3DTOP_SELECTARG1: return "a1";
    case D3DTOP_SELECTARG2: return "a2";
    case D3DTOP_MODULATE: return "a1 * a2";
    case D3DTOP_MODULATE2X: return "a1 * a2 * 2.0";
    case D3DTOP_MODULATE4X: return "a1 * a2 * 4.0";
    case D3DTOP_ADD: return "a1 + a2";
    case D3DTOP_ADDSIGNED: return "a1 + a2 - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "(a1 + a2 - vec4(0.5)) * 2.0";
    case D3DTOP_SUBTRACT: return "a1 - a2";
    case D3DTOP_ADDSMOOTH: return "a1 + a2 - a1 * a2";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(a2, a1, twDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(a2, a1, tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(a2, a1, twTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return "a1 + a2 * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(a2, a1, cur.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "vec4(a1.rgb + a1.a * a2.rgb, a1.a)";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "vec4(a1.rgb * a2.rgb + vec3(a1.a), a1.a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a)";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "vec4((vec3(1.0) - a1.rgb) * a2.rgb + vec3(a1.a), a1.a)";
    case D3DTOP_DOTPRODUCT3: return "vec4(clamp(4.0 * dot(a1.rgb - vec3(0.5), a2.rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return "a0 + a1 * a2";
    case D3DTOP_LERP: return "mix(a2, a1, a0)";
    default: return "a1";
    }
}

// The expression relies on the locals `a` and `ref` that GenerateFragmentGlsl declares around it.
// A value outside the list passes every pixel, as D3DCMP_ALWAYS does.
const char* alphaCompare(uint8_t func)
{
    switch (func) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < ref";
    case D3DCMP_EQUAL: return "a == ref";
    case D3DCMP_LESSEQUAL: return "a <= ref";
    case D3DCMP_GREATER: return "a > ref";
    case D3DCMP_NOTEQUAL: return "a != ref";
    case D3DCMP_GREATEREQUAL: return "a >= ref";
    default: return "true";
    }
}

} // namespace

std::string GenerateFragmentGlsl(const FragmentKey& k)
{
    std::string s =
        "#version 330 core\n"
        "in float twFog;\nin vec4 twTex[8];\n"
        "uniform vec4 twTextureFactor;\n"
        "uniform vec4 twFogColor;\n"
        "uniform vec3 twFogParams;  // start, end, density\n"
        "uniform float twAlphaRef;\n"
        "out vec4 twColor;\n";
    s += k.flatShade ? "flat in vec4 twDiffuse;\nflat in vec4 twSpecular;\n"
                     : "in vec4 twDiffuse;\nin vec4 twSpecular;\n";
    for (int i = 0; i < kMaxStages; ++i) {
        if (k.stage[i].texType == kTex2D)
            AppendFormat(s, "uniform sampler2D twSampler%d;\n", i);
        else if (k.stage[i].texType == kTexCube)
            AppendFormat(s, "uniform samplerCube twSampler%d;\n", i);
    }
    // These are declared outside the stage blocks because cur and tmp carry results from one stage
    // to the next. With no active stage, the pixel keeps the diffuse colour.
    s += "void main() {\nvec4 cur = twDiffuse;\nvec4 tmp = vec4(0.0);\nvec4 tex, a0, a1, a2, r;\n";
    for (int i = 0; i < kMaxStages; ++i) {
        const StageKey& st = k.stage[i];
        // The first disabled stage ends the cascade; later stages are ignored even if they are set
        // up.
        if (st.colorOp == 0 || st.colorOp == D3DTOP_DISABLE)
            break;
        s += "{\n";
        if (st.texType != kTexNone) {
            AppendFormat(s, "vec4 tc = twTex[%d];\n", i);
            // Projection divides by the last transformed component: with a count of 3, (4, 2, 2)
            // becomes (2, 1, 1). With a count below 2 there is no separate divisor, so nothing is
            // divided.
            if (st.projected && st.ttfCount >= 2)
                AppendFormat(s, "tc /= tc[%d];\n", st.ttfCount - 1);
            AppendFormat(s,
                         st.texType == kTex2D ? "tex = texture(twSampler%d, tc.xy);\n"
                                              : "tex = texture(twSampler%d, tc.xyz);\n",
                         i);
        } else {
            s += "tex = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
        // The alpha half below reloads a0 to a2 with its own arguments. Both halves write to r, so
        // cur still holds the previous stage's result until the whole stage is done.
        AppendFormat(s, "a0 = %s; a1 = %s; a2 = %s;\n", argument(st.colorArg0).c_str(), argument(st.colorArg1).c_str(),
                     argument(st.colorArg2).c_str());
        AppendFormat(s, "r.rgb = (%s).rgb;\n", operation(st.colorOp));
        if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
            s += "r.a = cur.a;\n";
        } else {
            AppendFormat(s, "a0 = %s; a1 = %s; a2 = %s;\n", argument(st.alphaArg0).c_str(),
                         argument(st.alphaArg1).c_str(), argument(st.alphaArg2).c_str());
            AppendFormat(s, "r.a = (%s).a;\n", operation(st.alphaOp));
        }
        // Clamping at each stage keeps an overflow from reaching the next: 0.5 * 0.75 * 4 = 1.5 is
        // stored as 1.
        s += st.resultArg == D3DTA_TEMP ? "tmp = clamp(r, 0.0, 1.0);\n" : "cur = clamp(r, 0.0, 1.0);\n";
        s += "}\n";
    }
    if (k.specularEnable)
        s += "cur.rgb = clamp(cur.rgb + twSpecular.rgb, 0.0, 1.0);\n";
    // The factor is the share of the pixel's own colour that remains. Linear fog from 10 to 50 at
    // depth 20 gives (50 - 20) / 40 = 0.75. With kFogFromShader, twFog already is that factor, not
    // a depth.
    switch (k.fogMode) {
    case D3DFOG_LINEAR:
        s += "float fog = clamp((twFogParams.y - twFog) / (twFogParams.y - twFogParams.x), 0.0, 1.0);\n";
        break;
    case D3DFOG_EXP: s += "float fog = exp(-twFogParams.z * twFog);\n"; break;
    case D3DFOG_EXP2: s += "float fog = exp(-(twFogParams.z * twFog) * (twFogParams.z * twFog));\n"; break;
    case kFogFromShader: s += "float fog = clamp(twFog, 0.0, 1.0);\n"; break;
    default: break;
    }
    // A nonzero mode must have a case above, or this line would name an undeclared `fog`. Alpha is
    // left alone, so fog does not affect the alpha test.
    if (k.fogMode)
        s += "cur.rgb = mix(twFogColor.rgb, cur.rgb, fog);\n";
    if (k.alphaTest)
        AppendFormat(s, "{ float a = cur.a; float ref = twAlphaRef; if (!(%s)) discard; }\n",
                     alphaCompare(k.alphaFunc));
    s += "twColor = cur;\n}\n";
    return s;
}

} // namespace d3d8
