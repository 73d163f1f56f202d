// Vertex shader objects (declaration + translated vs.1.1 program), their
// constants, and the program cache: one linked GL program per state key,
// built the first time the key is drawn with.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

// Upper bound on the tokens read from a caller's program or declaration, so a
// program without its end token cannot send the reader through all memory.
constexpr size_t kMaxTokens = 1u << 16;

size_t tokenCount(const DWORD* t, DWORD end)
{
    size_t n = 0;
    while (n < kMaxTokens && t[n] != end)
        ++n;
    return n + 1;
}

GLuint compile(GLenum stage, const std::string& source)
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

}  // namespace

VertexShaderObject* ShaderFromHandle(Device& d, DWORD handle)
{
    if (!(handle & 1))
        return nullptr;
    size_t index = handle >> 1;
    return index < d.shaders.size() ? d.shaders[index].get() : nullptr;
}

HRESULT Device::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage)
{
    if (!decl || !function || !handle || (usage & ~(DWORD)D3DUSAGE_SOFTWAREPROCESSING))
        return D3DERR_INVALIDCALL;
    auto vs = std::make_unique<VertexShaderObject>();
    size_t declLength = tokenCount(decl, D3DVSD_END());
    size_t functionLength = tokenCount(function, D3DVS_END());
    if (FAILED(ParseDeclaration(decl, declLength, &vs->declaration)) ||
        FAILED(TranslateVs11(function, functionLength, &vs->translated)))
        return D3DERR_INVALIDCALL;
    // Check the translation compiles now, so that a bad program fails here, not at a draw.
    makeCurrent();
    GLuint test = compile(GL_VERTEX_SHADER, vs->translated.glsl);
    if (!test)
        return D3DERR_INVALIDCALL;
    glDeleteShader(test);
    vs->declarationTokens.assign(decl, decl + declLength);
    vs->function.assign(function, function + functionLength);
    if (shaders.empty())
        shaders.emplace_back();  // index 0 is never a handle
    shaders.push_back(std::move(vs));
    *handle = (DWORD)((shaders.size() - 1) << 1) | 1;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle)
{
    VertexShaderObject* vs = ShaderFromHandle(*this, handle);
    if (handle & 1) {
        if (!vs)
            return D3DERR_INVALIDCALL;
        // Declaration constants and the program's def values load when the shader is set.
        for (const ConstantLoad& c : vs->declaration.constants)
            memcpy(constants[c.reg], c.value.data(), 16);
        for (const ConstantLoad& c : vs->translated.defs)
            memcpy(constants[c.reg], c.value.data(), 16);
        ++vConstants;
    } else if (handle == 0 || VertexSizeFromFvf(handle) == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (vertexShader != handle) {
        vertexShader = handle;
        keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = vertexShader;
    return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle)
{
    VertexShaderObject* vs = ShaderFromHandle(*this, handle);
    if (!vs)
        return D3DERR_INVALIDCALL;
    makeCurrent();
    for (auto it = programs.begin(); it != programs.end();) {
        if (it->first.vsHandle == handle) {
            if (program == &it->second)
                program = nullptr;
            if (cache.program == it->second.name)
                cache.program = ~0u;
            glDeleteProgram(it->second.name);
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
    shaders[handle >> 1].reset();
    if (vertexShader == handle) {
        vertexShader = 0;
        keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count)
{
    if (!data || reg >= kVsConstantCount || count > kVsConstantCount - reg)
        return D3DERR_INVALIDCALL;
    memcpy(constants[reg], data, (size_t)count * 16);
    ++vConstants;
    return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count)
{
    if (!data || reg >= kVsConstantCount || count > kVsConstantCount - reg)
        return D3DERR_INVALIDCALL;
    memcpy(data, constants[reg], (size_t)count * 16);
    return D3D_OK;
}

void Device::releaseShaders()
{
    for (auto& [k, p] : programs)
        glDeleteProgram(p.name);
    programs.clear();
    program = nullptr;
    keyDirty = true;
}

void Device::buildKey()
{
    ProgramKey k;
    memset(&k, 0, sizeof k);
    VertexShaderObject* vs = ShaderFromHandle(*this, vertexShader);
    if (vs) {
        k.vsHandle = vertexShader;
    } else {
        DWORD fvf = vertexShader;
        VertexKey& v = k.vertex;
        v.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
        v.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
        v.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
        v.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
        v.texCount = (uint8_t)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
        for (int i = 0; i < v.texCount; ++i) {
            static const uint8_t dims[4] = {2, 3, 4, 1};
            v.texDims[i] = dims[(fvf >> (16 + 2 * i)) & 3];
        }
        v.lighting = rs[D3DRS_LIGHTING] != 0 && !v.rhw;
        if (v.lighting) {
            v.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
            v.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
            v.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
            v.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
            v.diffuseSource = (uint8_t)rs[D3DRS_DIFFUSEMATERIALSOURCE];
            v.ambientSource = (uint8_t)rs[D3DRS_AMBIENTMATERIALSOURCE];
            v.specularSource = (uint8_t)rs[D3DRS_SPECULARMATERIALSOURCE];
            v.emissiveSource = (uint8_t)rs[D3DRS_EMISSIVEMATERIALSOURCE];
            for (int l = 0; l < kMaxLights; ++l)
                v.lightType[l] = lightOn[l] ? (uint8_t)lights[l].Type : 0;
        } else {
            v.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        }
    }
    FragmentKey& f = k.fragment;
    for (int s = 0; s < kMaxStages; ++s) {
        const DWORD* t = tss[s];
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || !SupportedTextureOp(t[D3DTSS_COLOROP]))
            break;
        StageKey& st = f.stage[s];
        st.colorOp = (uint8_t)t[D3DTSS_COLOROP];
        st.colorArg0 = (uint8_t)t[D3DTSS_COLORARG0];
        st.colorArg1 = (uint8_t)t[D3DTSS_COLORARG1];
        st.colorArg2 = (uint8_t)t[D3DTSS_COLORARG2];
        st.alphaOp = SupportedTextureOp(t[D3DTSS_ALPHAOP]) ? (uint8_t)t[D3DTSS_ALPHAOP] : (uint8_t)D3DTOP_DISABLE;
        st.alphaArg0 = (uint8_t)t[D3DTSS_ALPHAARG0];
        st.alphaArg1 = (uint8_t)t[D3DTSS_ALPHAARG1];
        st.alphaArg2 = (uint8_t)t[D3DTSS_ALPHAARG2];
        st.resultArg = (uint8_t)t[D3DTSS_RESULTARG];
        st.texType = textures[s] ? (textures[s]->isCube ? kTexCube : kTex2D) : kTexNone;
        DWORD ttf = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        st.ttfCount = (uint8_t)(ttf & 0xFF);
        st.projected = (ttf & D3DTTFF_PROJECTED) != 0;
        if (!vs) {
            k.vertex.stageCoordIndex[s] = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
            k.vertex.stageTexGen[s] = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] >> 16);
            k.vertex.stageTtfCount[s] = st.ttfCount;
        }
    }
    f.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    f.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    f.alphaFunc = f.alphaTest ? (uint8_t)rs[D3DRS_ALPHAFUNC] : 0;
    f.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (rs[D3DRS_FOGENABLE]) {
        // Table (pixel) fog wins over vertex fog; a vertex program supplies its own factor.
        DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR)
            f.fogMode = (uint8_t)table;
        else if (vs)
            f.fogMode = kFogFromShader;
        else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR)
            f.fogMode = (uint8_t)vertex;
        if (!vs && f.fogMode)
            k.vertex.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0 && f.fogMode == vertex && !(table >= D3DFOG_EXP);
    }
    key = k;
}

LinkedProgram* Device::currentProgram()
{
    if (keyDirty || !program) {
        buildKey();
        auto it = programs.find(key);
        program = it != programs.end() ? &it->second : linkProgram(key);
        keyDirty = false;
    }
    return program;
}

LinkedProgram* Device::linkProgram(const ProgramKey& k)
{
    VertexShaderObject* vs = ShaderFromHandle(*this, k.vsHandle);
    std::string vertexText = vs ? vs->translated.glsl : GenerateVertexGlsl(k.vertex);
    if (k.fragment.flatShade)
        vertexText = FlatColors(vertexText);
    GLuint v = compile(GL_VERTEX_SHADER, vertexText);
    GLuint f = compile(GL_FRAGMENT_SHADER, GenerateFragmentGlsl(k.fragment));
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
    glBindFragDataLocation(p, 0, "twColor");
    glLinkProgram(p);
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
    glUseProgram(p);
    cache.program = p;
    for (int s = 0; s < kMaxStages; ++s) {
        char name[32];
        snprintf(name, sizeof name, "twSampler%d", s);
        GLint l = loc(name);
        if (l >= 0)
            glUniform1i(l, s);
    }
    auto [it, inserted] = programs.emplace(k, lp);
    (void)inserted;
    return &it->second;
}

}  // namespace d3d8
