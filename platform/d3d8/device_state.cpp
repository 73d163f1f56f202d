// The state setters and getters of the device with their argument checks,
// and Direct3D 8's default states. They record values and mark what changed;
// nothing here calls GL.
#include <bit>
#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/refusal.h"

namespace d3d8 {
namespace {

// Keeps the device's Direct3D state: setters check their arguments before they store a value, and
// getters read the same record back. Marks tell what a change affects: a version counter for a
// group of uniform values, derivedDirty for combined matrices, keyDirty for the choice of program,
// samplerDirty for one stage's sampler. A setter that leaves out its mark would let stale values
// stay in use. setDefaults fills the record and raises all the marks, so that everything is taken
// up afresh.
const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// The product is built in a local, so out may be the same matrix as a or b; MultiplyTransform
// relies on this.
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

// Type 256 is the first world matrix, stored as state.world. Further world matrices, used for
// vertex blending, are refused, in line with the MaxVertexBlendMatrices of 0 that FillCaps
// reports.
bool validTransform(D3DTRANSFORMSTATETYPE s)
{
    return s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) || (DWORD)s == 256;
}

} // namespace

// Starts from zeroed arrays, so a state not named below is 0, which for a switch means off.
void DeviceState::setDefaults(bool depthBuffer, UINT width, UINT height)
{
    memset(rs, 0, sizeof rs);
    rs[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Render states are DWORDs, so float values are stored as their bit pattern: 1.0f becomes
    // 0x3F800000, not 1.
    rs[D3DRS_FOGEND] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_FOGDENSITY] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = std::bit_cast<DWORD>(0.0f);
    rs[D3DRS_POINTSCALE_A] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_PATCHSEGMENTS] = std::bit_cast<DWORD>(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = std::bit_cast<DWORD>(64.0f);
    // One bit for each of red, green, blue and alpha, so all four are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 3; // cubic
    rs[D3DRS_NORMALORDER] = 1; // linear
    // Stage 0 modulates and the later stages are disabled, so texturing begins with a single
    // active stage.
    for (int s = 0; s < kMaxStages; ++s) {
        DWORD* t = tss[s];
        memset(t, 0, sizeof tss[s]);
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number.
        t[D3DTSS_TEXCOORDINDEX] = (DWORD)s;
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        // Bindings hold no reference, so they are dropped without a Release.
        textures[s] = nullptr;
        samplerDirty[s] = true;
        texMatrix[s] = kIdentity;
    }
    world = view = projection = kIdentity;
    viewport = D3DVIEWPORT8{0, 0, width, height, 0.f, 1.f};
    memset(&material, 0, sizeof material);
    memset(lights, 0, sizeof lights);
    // With these flags cleared, GetLight and GetLightEnable refuse an index until SetLight or
    // LightEnable has filled it in.
    memset(lightSet, 0, sizeof lightSet);
    memset(lightOn, 0, sizeof lightOn);
    for (UINT i = 0; i < kStreamCount; ++i) {
        streams[i] = nullptr;
        strides[i] = 0;
    }
    indices = nullptr;
    baseVertexIndex = 0;
    // Zero has bit 0 clear, so it is no shader handle, and it names no FVF either.
    vertexShader = 0;
    derivedDirty = keyDirty = true;
    // The counters move on instead of going back to 1: a reader that compares them with the last
    // version it saw could otherwise meet an old number and miss the reset.
    ++vTransforms, ++vLights, ++vMaterial, ++vTexMatrices, ++vMisc, ++vConstants;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m)
{
    if (!m || !validTransform(type))
        return Refuse("SetTransform", "!m || !validTransform(type)");
    // Lights are given in world space, so a new view moves them relative to the camera; the light
    // group is therefore marked along with the transforms.
    if (type == D3DTS_VIEW) {
        state.view = *m;
        ++state.vLights;
    } else if (type == D3DTS_PROJECTION) {
        state.projection = *m;
    } else if ((DWORD)type == 256) {
        state.world = *m;
    } else {
        // Texture matrices have their own counter and no part in the derived matrices, hence the
        // early return past the marks below.
        state.texMatrix[type - D3DTS_TEXTURE0] = *m;
        ++state.vTexMatrices;
        return D3D_OK;
    }
    ++state.vTransforms;
    state.derivedDirty = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m)
{
    if (!m || !validTransform(type))
        return Refuse("GetTransform", "!m || !validTransform(type)");
    if (type == D3DTS_VIEW)
        *m = state.view;
    else if (type == D3DTS_PROJECTION)
        *m = state.projection;
    else if ((DWORD)type == 256)
        *m = state.world;
    else
        *m = state.texMatrix[type - D3DTS_TEXTURE0];
    return D3D_OK;
}

// GetTransform also does the check of the type, so a bad one is refused before anything is
// changed, and the final SetTransform sets the right marks.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m)
{
    D3DMATRIX cur;
    if (!m || FAILED(GetTransform(type, &cur)))
        return Refuse("MultiplyTransform", "!m || FAILED(GetTransform(type, &cur))");
    // The new matrix goes on the left, and since Direct3D multiplies row vectors it acts before
    // the current one. If the world moves by 5 along x and m scales by 2, x = 1 becomes 2 and then
    // 7; the other order would give 12.
    multiply(*m, cur, &cur);
    return SetTransform(type, &cur);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp)
{
    // X is compared with the width before it is subtracted, so the unsigned difference cannot
    // wrap. On a width of 640 with X at 600, 40 columns are left and a Width of 41 is refused. The
    // depth test is written as a negated acceptance so that a NaN fails it too.
    if (!vp || vp->Width == 0 || vp->Height == 0 || vp->X > bbWidth || vp->Width > bbWidth - vp->X ||
        vp->Y > bbHeight || vp->Height > bbHeight - vp->Y ||
        !(vp->MinZ >= 0.f && vp->MinZ <= 1.f && vp->MaxZ >= 0.f && vp->MaxZ <= 1.f))
        return vp ? Refuse("SetViewport", "%u,%u %ux%u depth %g..%g on a %ux%u back buffer", vp->X, vp->Y, vp->Width,
                           vp->Height, (double)vp->MinZ, (double)vp->MaxZ, bbWidth, bbHeight)
                  : Refuse("SetViewport", "no viewport");
    state.viewport = *vp;
    ++state.vMisc;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp)
{
    if (!vp)
        return Refuse("GetViewport", "!vp");
    *vp = state.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m)
{
    if (!m)
        return Refuse("SetMaterial", "!m");
    state.material = *m;
    ++state.vMaterial;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m)
{
    if (!m)
        return Refuse("GetMaterial", "!m");
    *m = state.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (!light || index >= (DWORD)kMaxLights || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return Refuse("SetLight", "light %u of type %d (%d lights)", index, light ? (int)light->Type : -1, kMaxLights);
    // A directional light has no use for a range, so it is not checked there. Negating the
    // comparison refuses NaN as well as negative ranges.
    if (light->Type != D3DLIGHT_DIRECTIONAL && !(light->Range >= 0.f))
        return Refuse("SetLight", "light %u has range %g", index, (double)light->Range);
    state.lights[index] = *light;
    state.lightSet[index] = true;
    ++state.vLights;
    // A new type for the light can call for a different program, so the key is marked as well as
    // the values.
    state.derivedDirty = state.keyDirty = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light)
{
    if (!light || index >= (DWORD)kMaxLights || !state.lightSet[index])
        return Refuse("GetLight", "!light || index >= (DWORD)kMaxLights || !state.lightSet[index]");
    *light = state.lights[index];
    return D3D_OK;
}

// Switching a light off also defines it if it was never set, so GetLight works on that index
// afterwards.
HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (index >= (DWORD)kMaxLights)
        return Refuse("LightEnable", "index >= (DWORD)kMaxLights");
    if (!state.lightSet[index]) {
        // Enabling a light that was never set gives it Direct3D's default: white, straight down +z.
        state.lights[index] = D3DLIGHT8{};
        state.lights[index].Type = D3DLIGHT_DIRECTIONAL;
        state.lights[index].Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        state.lights[index].Direction = D3DVECTOR{0, 0, 1};
        state.lightSet[index] = true;
        ++state.vLights;
        state.derivedDirty = true;
    }
    // The value is reduced to TRUE or FALSE, so passing 5 reads back as 1.
    state.lightOn[index] = enable ? TRUE : FALSE;
    // Which lights are on is a matter for the program key. The light values are unchanged, so
    // vLights moves only when the default light was filled in above.
    state.keyDirty = true;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable || index >= (DWORD)kMaxLights || !state.lightSet[index])
        return Refuse("GetLightEnable", "!enable || index >= (DWORD)kMaxLights || !state.lightSet[index]");
    *enable = state.lightOn[index];
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE type, DWORD value)
{
    // Guards the array index and nothing more; the value itself is stored without a check.
    if ((DWORD)type >= TW_D3DRS_COUNT || type < D3DRS_ZENABLE)
        return Refuse("SetRenderState", "render state %d", (int)type);
    state.rs[type] = value;
    // States in the first group shape the program and mark the key; those in the second are
    // numbers fed to it and move the vMisc counter. The rest, such as blending and culling, are
    // just stored. A state that begins to influence the program has to join the first group, or
    // the old program would stay in use.
    switch (type) {
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_SPECULARENABLE:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SHADEMODE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE: state.keyDirty = true; break;
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: ++state.vMisc; break;
    default: break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value)
{
    if (!value || (DWORD)type >= TW_D3DRS_COUNT || type < D3DRS_ZENABLE)
        return Refuse("GetRenderState", "!value || (DWORD)type >= TW_D3DRS_COUNT || type < D3DRS_ZENABLE");
    *value = state.rs[type];
    return D3D_OK;
}

// An empty stage succeeds with null. A returned texture carries a new reference, which the caller
// must release.
HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** out)
{
    if (!out || stage >= (DWORD)kMaxStages)
        return Refuse("GetTexture", "!out || stage >= (DWORD)kMaxStages");
    *out = state.textures[stage] ? state.textures[stage]->asBase() : nullptr;
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

// The binding takes no reference; textureGone empties the stage when the texture goes. The search
// through textureList ties the pointer to this device and gives its implementation.
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= (DWORD)kMaxStages)
        return Refuse("SetTexture", "stage %u", stage);
    BaseTextureImpl* impl = nullptr;
    if (texture) {
        for (BaseTextureImpl* t : textureList)
            if (t->asBase() == texture)
                impl = t;
        // A texture of another device, or one that cannot be sampled, is refused.
        if (!impl || impl->store.pool == D3DPOOL_SYSTEMMEM)
            return Refuse("SetTexture",
                          impl ? "a system-memory texture cannot be sampled" : "a texture of another device");
    }
    if (state.textures[stage] != impl) {
        // The program depends on whether a stage has no texture, a flat one or a cube. Replacing
        // one flat texture with another therefore leaves the key alone.
        bool typeChanged = !state.textures[stage] || !impl || state.textures[stage]->isCube != impl->isCube;
        state.textures[stage] = impl;
        if (typeChanged)
            state.keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= (DWORD)kMaxStages || type < D3DTSS_COLOROP || (DWORD)type >= TW_D3DTSS_COUNT)
        return Refuse(
            "GetTextureStageState",
            "!value || stage >= (DWORD)kMaxStages || type < D3DTSS_COLOROP || (DWORD)type >= TW_D3DTSS_COUNT");
    *value = state.tss[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= (DWORD)kMaxStages || type < D3DTSS_COLOROP || (DWORD)type >= TW_D3DTSS_COUNT || type == 12)
        return Refuse("SetTextureStageState", "stage %u, state %d", stage, (int)type);
    state.tss[stage][type] = value;
    // Addressing, filter and mip states belong to the sampler of this stage alone. Anything else
    // falls to the default and marks the key, so a state missing from the list costs a key rebuild
    // instead of going unnoticed.
    switch (type) {
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY: state.samplerDirty[stage] = true; break;
    default: state.keyDirty = true; break;
    }
    return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes)
{
    if (!passes)
        return Refuse("ValidateDevice", "!passes");
    // The first stage with a disabled colour operation ends the chain, so later stages are not
    // looked at. With the default states stage 0 is checked and stage 1 ends the loop. On an
    // unsupported operation passes is left unwritten.
    for (int s = 0; s < kMaxStages; ++s) {
        DWORD op = state.tss[s][D3DTSS_COLOROP];
        if (op == D3DTOP_DISABLE)
            break;
        if (!SupportedTextureOp(op))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (!SupportedTextureOp(state.tss[s][D3DTSS_ALPHAOP]))
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    *passes = 1;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle)
{
    // No pixel shader can be created on this device (PixelShaderVersion 0); only "none" is accepted.
    return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetPixelShader(DWORD* handle)
{
    if (!handle)
        return Refuse("GetPixelShader", "!handle");
    *handle = 0;
    return D3D_OK;
}

} // namespace d3d8
