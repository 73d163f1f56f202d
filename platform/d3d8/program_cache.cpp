// The program cache: one linked GL program per state key (the generated
// fixed-function program, or a translated vs.1.1 program with the generated
// fragment stages), built the first time a key is drawn with.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

#include "platform/d3d8/gl_backend.h"

namespace d3d8 {

// Returns a GL shader name, or 0 after logging GL's message with the full source text. GL never
// gives 0 to a real shader, so callers can test the result directly. It needs a current GL
// context, and the caller owns the returned shader.
unsigned GlBackend::compileShader(unsigned stage, const std::string& source)
{
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        SDL_LogError(SDL_LOG_CATEGORY_RENDER, "generated shader does not compile: %s\n%s", log, text);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Must run while the vertex shader's handle is still known. It drops each program linked from that
// handle, whatever its fragment key.
void GlBackend::releaseProgramsOf(DWORD vsHandle)
{
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.vsHandle == vsHandle) {
            // `program` points at an entry inside `programs`, so it must be cleared before the
            // erase or it would dangle.
            if (program == &it->second)
                program = nullptr;
            // GL may hand a deleted name out again. Marking the binding unknown makes the next
            // useProgram call GL even if a new program gets the same number.
            if (cache.program == it->second.name)
                cache.program = ~0u;
            glDeleteProgram(it->second.name);
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}

void GlBackend::releasePrograms(DeviceState& state)
{
    for (auto& [k, p] : programs)
        glDeleteProgram(p.name);
    programs.clear();
    program = nullptr;
    state.keyDirty = true;
}

void GlBackend::buildKey(const DeviceState& state)
{
    ProgramKey k;
    // Clears padding as well as fields. Whatever the code below leaves unset, such as the vertex
    // half under a vertex shader, is then identical in every key.
    memset(&k, 0, sizeof k);
    VertexShaderObject* vs = ShaderFromHandle(state, state.vertexShader);
    if (vs) {
        k.vsHandle = state.vertexShader;
    } else {
        DWORD fvf = state.vertexShader;
        VertexKey& v = k.vertex;
        v.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
        v.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        v.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
        v.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
        v.texCount = (uint8_t)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        // Each coordinate set has a two-bit size code from bit 16 up, and the codes are not in
        // numeric order: 0 means two floats, 3 means one. For example, 0x00010000 gives code 1 for
        // set 0, so dims[1] = 3 floats.
        for (int i = 0; i < v.texCount; ++i) {
            static const uint8_t dims[4] = {2, 3, 4, 1};
            v.texDims[i] = dims[(fvf >> (16 + 2 * i)) & 3];
        }
        // Pre-transformed (XYZRHW) vertices are never lit, whatever the render state says.
        v.lighting = state.rs[D3DRS_LIGHTING] != 0 && !v.rhw;
        // The lighting states enter the key only when lighting is on, so changing a material
        // source while unlit does not cause another link.
        if (v.lighting) {
            v.colorVertex = state.rs[D3DRS_COLORVERTEX] != 0;
            v.localViewer = state.rs[D3DRS_LOCALVIEWER] != 0;
            v.normalizeNormals = state.rs[D3DRS_NORMALIZENORMALS] != 0;
            v.specularEnable = state.rs[D3DRS_SPECULARENABLE] != 0;
            v.diffuseSource = (uint8_t)state.rs[D3DRS_DIFFUSEMATERIALSOURCE];
            v.ambientSource = (uint8_t)state.rs[D3DRS_AMBIENTMATERIALSOURCE];
            v.specularSource = (uint8_t)state.rs[D3DRS_SPECULARMATERIALSOURCE];
            v.emissiveSource = (uint8_t)state.rs[D3DRS_EMISSIVEMATERIALSOURCE];
            // Direct3D light types start at 1, which leaves 0 free to mean that the light is off.
            for (int l = 0; l < kMaxLights; ++l)
                v.lightType[l] = state.lightOn[l] ? (uint8_t)state.lights[l].Type : 0;
        } else {
            v.localViewer = state.rs[D3DRS_LOCALVIEWER] != 0;
        }
    }
    FragmentKey& f = k.fragment;
    for (int s = 0; s < kMaxStages; ++s) {
        const DWORD* t = state.tss[s];
        // The first disabled or unsupported colour operation ends the cascade. Later stages stay
        // zero in the key, so their leftover state cannot split programs.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || !SupportedTextureOp(t[D3DTSS_COLOROP]))
            break;
        StageKey& st = f.stage[s];
        st.colorOp = (uint8_t)t[D3DTSS_COLOROP];
        st.colorArg0 = (uint8_t)t[D3DTSS_COLORARG0];
        st.colorArg1 = (uint8_t)t[D3DTSS_COLORARG1];
        st.colorArg2 = (uint8_t)t[D3DTSS_COLORARG2];
        // An unsupported alpha operation only disables alpha for this stage; unlike the colour
        // case, it does not end the cascade.
        st.alphaOp = SupportedTextureOp(t[D3DTSS_ALPHAOP]) ? (uint8_t)t[D3DTSS_ALPHAOP] : (uint8_t)D3DTOP_DISABLE;
        st.alphaArg0 = (uint8_t)t[D3DTSS_ALPHAARG0];
        st.alphaArg1 = (uint8_t)t[D3DTSS_ALPHAARG1];
        st.alphaArg2 = (uint8_t)t[D3DTSS_ALPHAARG2];
        st.resultArg = (uint8_t)t[D3DTSS_RESULTARG];
        st.texType = state.textures[s] ? (state.textures[s]->isCube ? kTexCube : kTex2D) : kTexNone;
        DWORD ttf = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        // The low byte is the coordinate count and the projected flag sits above it: 0x103 gives
        // count 3 with projection on.
        st.ttfCount = (uint8_t)(ttf & 0xFF);
        st.projected = (ttf & D3DTTFF_PROJECTED) != 0;
        if (!vs) {
            // The low word picks the coordinate set and the high word the generation mode:
            // 0x00020001 gives set 1 and mode 2. A vertex shader makes its own coordinates, so
            // these fields then stay zero.
            k.vertex.stageCoordIndex[s] = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
            k.vertex.stageTexGen[s] = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] >> 16);
            k.vertex.stageTtfCount[s] = st.ttfCount;
        }
    }
    f.specularEnable = state.rs[D3DRS_SPECULARENABLE] != 0;
    f.alphaTest = state.rs[D3DRS_ALPHATESTENABLE] != 0;
    // The comparison counts only while the test is on. The reference value is a uniform, so
    // changing it needs no new program.
    f.alphaFunc = f.alphaTest ? (uint8_t)state.rs[D3DRS_ALPHAFUNC] : 0;
    f.flatShade = state.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (state.rs[D3DRS_FOGENABLE]) {
        // Table (pixel) fog wins over vertex fog; a vertex program supplies its own factor.
        DWORD table = state.rs[D3DRS_FOGTABLEMODE], vertex = state.rs[D3DRS_FOGVERTEXMODE];
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR)
            f.fogMode = (uint8_t)table;
        else if (vs)
            f.fogMode = kFogFromShader;
        else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR)
            f.fogMode = (uint8_t)vertex;
        // Range fog applies only when the vertex mode was the one chosen. Comparing modes is not
        // enough: with table and vertex both linear, fogMode equals vertex although table fog won,
        // so the table is tested too.
        if (!vs && f.fogMode)
            k.vertex.rangeFog = state.rs[D3DRS_RANGEFOGENABLE] != 0 && f.fogMode == vertex && !(table >= D3DFOG_EXP);
    }
    key = k;
}

// Rebuilds the key only after a state change or when no program is held. Null means that compiling
// or linking failed; `program` then stays null, so the next call tries again.
LinkedProgram* GlBackend::currentProgram(DeviceState& state)
{
    if (state.keyDirty || !program) {
        buildKey(state);
        auto it = programs.find(key);
        program = it != programs.end() ? &it->second : linkProgram(state, key);
        state.keyDirty = false;
    }
    return program;
}

LinkedProgram* GlBackend::linkProgram(const DeviceState& state, const ProgramKey& k)
{
    // A fixed-function key has vsHandle 0, which resolves to null and selects the generated vertex
    // text.
    VertexShaderObject* vs = ShaderFromHandle(state, k.vsHandle);
    std::string vertexText = vs ? vs->translated.glsl : GenerateVertexGlsl(k.vertex);
    // Works on a copy, so the translation stored in the shader object still serves smooth-shaded
    // programs.
    if (k.fragment.flatShade)
        vertexText = FlatColors(vertexText);
    GLuint v = compileShader(GL_VERTEX_SHADER, vertexText);
    GLuint f = compileShader(GL_FRAGMENT_SHADER, GenerateFragmentGlsl(k.fragment));
    // Either stage may have failed alone, so the one that compiled has to be deleted here.
    if (!v || !f) {
        if (v)
            glDeleteShader(v);
        if (f)
            glDeleteShader(f);
        return nullptr;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // An output location takes effect only at the next link, so this must come before
    // glLinkProgram.
    glBindFragDataLocation(p, 0, "twColor");
    glLinkProgram(p);
    // Attached shaders are only flagged for deletion here; GL frees them together with the
    // program, also when the link failed.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        SDL_LogError(SDL_LOG_CATEGORY_RENDER, "generated program does not link: %s", log);
        glDeleteProgram(p);
        return nullptr;
    }
    ++linkCount;
    LinkedProgram lp;
    lp.name = p;
    // A uniform the linker dropped yields -1, and glUniform calls ignore that location, so absent
    // uniforms need no special case.
    auto loc = [p](const char* n) { return glGetUniformLocation(p, n); };
    lp.worldView = loc("twWorldView");
    lp.projection = loc("twProjection");
    lp.normalMatrix = loc("twNormalMatrix");
    lp.viewport = loc("twViewport");
    lp.texMatrix = loc("twTexMatrix");
    lp.matDiffuse = loc("twMatDiffuse");
    lp.matAmbient = loc("twMatAmbient");
    lp.matSpecular = loc("twMatSpecular");
    lp.matEmissive = loc("twMatEmissive");
    lp.matPower = loc("twMatPower");
    lp.globalAmbient = loc("twGlobalAmbient");
    lp.lightDiffuse = loc("twLightDiffuse");
    lp.lightSpecular = loc("twLightSpecular");
    lp.lightAmbient = loc("twLightAmbient");
    lp.lightPosition = loc("twLightPosition");
    lp.lightDirection = loc("twLightDirection");
    lp.lightAttenuation = loc("twLightAttenuation");
    lp.lightSpot = loc("twLightSpot");
    lp.textureFactor = loc("twTextureFactor");
    lp.alphaRef = loc("twAlphaRef");
    lp.fogColor = loc("twFogColor");
    lp.fogParams = loc("twFogParams");
    lp.constants = loc("c");
    // glUniform1i writes to the program in use. Binding through the cache keeps its record of the
    // current program true.
    cache.useProgram(p);
    // Sampler values are stored in the program, so tying sampler s to texture unit s once is
    // enough for its lifetime.
    for (int s = 0; s < kMaxStages; ++s) {
        char name[32];
        snprintf(name, sizeof name, "twSampler%d", s);
        GLint l = loc(name);
        if (l >= 0)
            glUniform1i(l, s);
    }
    // currentProgram has already looked the key up without success, so this inserts a new entry.
    // The returned pointer refers to the entry inside `programs` and is valid until that entry is
    // erased.
    auto [it, inserted] = programs.emplace(k, lp);
    (void)inserted;
    return &it->second;
}

} // namespace d3d8
