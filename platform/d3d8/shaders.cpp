// Vertex shader objects (declaration + translated vs.1.1 program) and their
// constants. The programs linked from them are the backend's
// (program_cache.cpp).
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/refusal.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

// Upper bound on the tokens read from a caller's program or declaration, so a
// program without its end token cannot send the reader through all memory.
constexpr size_t kMaxTokens = 1u << 16;

// The count includes the end token, so copies made with it stay terminated: three tokens and an
// end give 4.
size_t tokenCount(const DWORD* t, DWORD end)
{
    size_t n = 0;
    while (n < kMaxTokens && t[n] != end)
        ++n;
    return n + 1;
}

} // namespace

// Bit 0 tells a shader handle from a vertex format code, and the remaining bits are the index:
// handle 5 means index 2. Null comes back for a format code, an index past the table, or a slot
// whose shader was deleted.
VertexShaderObject* ShaderFromHandle(const DeviceState& state, DWORD handle)
{
    if (!(handle & 1))
        return nullptr;
    size_t index = handle >> 1;
    return index < state.shaders.size() ? state.shaders[index].get() : nullptr;
}

HRESULT Device::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage)
{
    if (!decl || !function || !handle || (usage & ~(DWORD)D3DUSAGE_SOFTWAREPROCESSING))
        return Refuse("CreateVertexShader",
                      "!decl || !function || !handle || (usage & ~(DWORD)D3DUSAGE_SOFTWAREPROCESSING)");
    // Held by a local owner until the end, so a refusal on the way frees it and leaves the device
    // state untouched.
    auto vs = std::make_unique<VertexShaderObject>();
    size_t declLength = tokenCount(decl, D3DVSD_END());
    size_t functionLength = tokenCount(function, D3DVS_END());
    if (FAILED(ParseDeclaration(decl, declLength, &vs->declaration)) ||
        FAILED(TranslateVs11(function, functionLength, &vs->translated)))
        return Refuse("CreateVertexShader",
                      "FAILED(ParseDeclaration(decl, declLength, &vs->declaration)) || FAILED(TranslateVs11(function, "
                      "functionLength, &vs->translated))");
    // Check the translation compiles now, so that a bad program fails here, not at a draw.
    makeCurrent();
    // This shader is only a trial and is deleted again; linkProgram compiles the stored text anew
    // for each program it builds.
    GLuint test = GlBackend::compileShader(GL_VERTEX_SHADER, vs->translated.glsl);
    if (!test)
        return Refuse("CreateVertexShader", "!test");
    glDeleteShader(test);
    vs->declarationTokens.assign(decl, decl + declLength);
    vs->function.assign(function, function + functionLength);
    // With slot 0 filled by an empty entry, the first shader gets index 1 and therefore handle 3.
    if (state.shaders.empty())
        state.shaders.emplace_back(); // index 0 is never a handle
    // Shaders are always appended and deleted slots are not refilled, so an old handle can never
    // come to name a newer shader.
    state.shaders.push_back(std::move(vs));
    *handle = (DWORD)((state.shaders.size() - 1) << 1) | 1;
    return D3D_OK;
}

// Takes either a shader handle (odd) or a vertex format code (even). Setting the current shader
// again still reloads its constants, overwriting values the caller put in those registers, but
// does not dirty the program key.
HRESULT Device::SetVertexShader(DWORD handle)
{
    VertexShaderObject* vs = ShaderFromHandle(state, handle);
    if (handle & 1) {
        if (!vs)
            return Refuse("SetVertexShader", "!vs");
        // Declaration constants and the program's def values load when the shader is set.
        for (const ConstantLoad& c : vs->declaration.constants)
            memcpy(state.constants[c.reg], c.value.data(), 16);
        // Loaded second, so where both name the same register the program's def value wins over
        // the declaration's.
        for (const ConstantLoad& c : vs->translated.defs)
            memcpy(state.constants[c.reg], c.value.data(), 16);
        // Counts changes to the constants, as SetVertexShaderConstant does.
        ++state.vConstants;
    } else if (handle == 0 || VertexSizeFromFvf(handle) == 0) {
        return Refuse("SetVertexShader", "handle == 0 || VertexSizeFromFvf(handle) == 0");
    }
    if (state.vertexShader != handle) {
        state.vertexShader = handle;
        state.keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle)
{
    if (!handle)
        return Refuse("GetVertexShader", "!handle");
    *handle = state.vertexShader;
    return D3D_OK;
}

// Format codes are refused too, since they resolve to no shader.
HRESULT Device::DeleteVertexShader(DWORD handle)
{
    VertexShaderObject* vs = ShaderFromHandle(state, handle);
    if (!vs)
        return Refuse("DeleteVertexShader", "!vs");
    makeCurrent();
    // The linked programs go first, while the handle still names the shader they were built from.
    gl.releaseProgramsOf(handle);
    // Empties the slot but keeps it in the table, so the indices behind other handles do not
    // shift.
    state.shaders[handle >> 1].reset();
    // The current handle must not outlive its shader. It falls back to 0, a value SetVertexShader
    // itself would refuse.
    if (state.vertexShader == handle) {
        state.vertexShader = 0;
        state.keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count)
{
    // Testing reg first keeps the subtraction from wrapping, and subtracting avoids reg + count,
    // which a huge count could overflow. A count of 0 passes and copies nothing.
    if (!data || reg >= kVsConstantCount || count > kVsConstantCount - reg)
        return Refuse("SetVertexShaderConstant", "!data || reg >= kVsConstantCount || count > kVsConstantCount - reg");
    // One register is four floats, 16 bytes.
    memcpy(state.constants[reg], data, (size_t)count * 16);
    ++state.vConstants;
    return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count)
{
    if (!data || reg >= kVsConstantCount || count > kVsConstantCount - reg)
        return Refuse("GetVertexShaderConstant", "!data || reg >= kVsConstantCount || count > kVsConstantCount - reg");
    memcpy(data, state.constants[reg], (size_t)count * 16);
    return D3D_OK;
}

} // namespace d3d8
