// ID3DXEffect: parameter storage, technique selection, and passes applied to
// the device. Begin records the current value of every state the technique's
// passes touch; End writes those values back, nothing else.
#include <cstring>
#include <new>
#include <string>

#include "platform/d3dx8/com_object.h"
#include "platform/d3dx8/d3dx8effect.h"
#include "platform/d3dx8/effect_parser.h"

namespace d3dx8 {
namespace {

// One device state as Begin found it. The kind, state and stage name the slot; of value, matrix
// and texture, capture fills the one that fits the kind and restore writes that one back.
struct SavedState {
    StateKind kind;
    DWORD state, stage;
    DWORD value = 0;
    D3DMATRIX matrix{};
    IDirect3DBaseTexture8* texture = nullptr; // one reference while saved
};

// The parser's types and the public ones are separate enumerations. The default case answers for
// Texture, the one type without a case of its own.
D3DXPARAMETERTYPE typeOf(EffectParamType t)
{
    switch (t) {
    case EffectParamType::Dword: return D3DXPT_DWORD;
    case EffectParamType::Float: return D3DXPT_FLOAT;
    case EffectParamType::Vector: return D3DXPT_VECTOR;
    case EffectParamType::Matrix: return D3DXPT_MATRIX;
    default: return D3DXPT_TEXTURE;
    }
}

// Setters change desc_ and textures_ alone; the device sees a parameter when Pass applies an
// assignment that refers to it, so a value set between two Pass calls shows up in the second. The
// order is Begin, any number of Pass calls, then End; Pass and End fail without a Begin.
class Effect final : public win32::ComObject<ID3DXEffect> {
public:
    Effect(IDirect3DDevice8* device, EffectDesc desc)
        : device_(device), desc_(std::move(desc)), textures_(desc_.params.size(), nullptr)
    {
        device_->AddRef();
    }

    // Destroying an effect between Begin and End drops the saved texture references but writes no
    // state back. The effect's own device reference goes last.
    ~Effect() override
    {
        releaseSaved();
        for (IDirect3DBaseTexture8*& t : textures_)
            SafeRelease(t);
        device_->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &IID_ID3DXEffect});
    }

    HRESULT GetDevice(LPDIRECT3DDEVICE8* ppDevice) override
    {
        if (!ppDevice)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }

    HRESULT GetDesc(D3DXEFFECT_DESC* d) override
    {
        if (!d)
            return D3DERR_INVALIDCALL;
        *d = {UINT(desc_.params.size()), UINT(desc_.techniques.size())};
        return S_OK;
    }

    // The name handed out points into desc_, so it is valid as long as the effect exists and the
    // caller must not free it.
    HRESULT GetParameterDesc(UINT index, D3DXPARAMETER_DESC* d) override
    {
        if (!d || index >= desc_.params.size())
            return D3DERR_INVALIDCALL;
        *d = {desc_.params[index].name.c_str(), typeOf(desc_.params[index].type)};
        return S_OK;
    }

    HRESULT GetTechniqueDesc(UINT index, D3DXTECHNIQUE_DESC* d) override
    {
        if (!d || index >= desc_.techniques.size())
            return D3DERR_INVALIDCALL;
        *d = {desc_.techniques[index].name.c_str(), UINT(desc_.techniques[index].passes.size())};
        return S_OK;
    }

    HRESULT SetDword(LPCSTR name, DWORD v) override
    {
        EffectParam* p = find(name, EffectParamType::Dword);
        if (!p)
            return D3DERR_INVALIDCALL;
        p->dword = v;
        return S_OK;
    }
    HRESULT GetDword(LPCSTR name, DWORD* v) override
    {
        EffectParam* p = find(name, EffectParamType::Dword);
        if (!p || !v)
            return D3DERR_INVALIDCALL;
        *v = p->dword;
        return S_OK;
    }
    HRESULT SetFloat(LPCSTR name, FLOAT f) override { return setFloats(name, EffectParamType::Float, &f, 1); }
    HRESULT GetFloat(LPCSTR name, FLOAT* f) override { return getFloats(name, EffectParamType::Float, f, 1); }
    HRESULT SetVector(LPCSTR name, const D3DXVECTOR4* v) override
    {
        return v ? setFloats(name, EffectParamType::Vector, &v->x, 4) : D3DERR_INVALIDCALL;
    }
    HRESULT GetVector(LPCSTR name, D3DXVECTOR4* v) override
    {
        return v ? getFloats(name, EffectParamType::Vector, &v->x, 4) : D3DERR_INVALIDCALL;
    }
    HRESULT SetMatrix(LPCSTR name, const D3DXMATRIX* m) override
    {
        return m ? setFloats(name, EffectParamType::Matrix, &m->m[0][0], 16) : D3DERR_INVALIDCALL;
    }
    HRESULT GetMatrix(LPCSTR name, D3DXMATRIX* m) override
    {
        return m ? getFloats(name, EffectParamType::Matrix, &m->m[0][0], 16) : D3DERR_INVALIDCALL;
    }

    HRESULT SetTexture(LPCSTR name, LPDIRECT3DBASETEXTURE8 texture) override
    {
        EffectParam* p = find(name, EffectParamType::Texture);
        if (!p)
            return D3DERR_INVALIDCALL;
        // find returns a pointer into desc_.params, so the subtraction gives the parameter's
        // index, which is also its slot in textures_. The new texture gains its reference before
        // the old one loses its own; otherwise setting the same texture again could destroy it in
        // between. Null empties the slot.
        IDirect3DBaseTexture8*& slot = textures_[size_t(p - desc_.params.data())];
        if (texture)
            texture->AddRef();
        SafeRelease(slot);
        slot = texture;
        return S_OK;
    }
    // The caller gets its own reference and must release it. An empty slot gives null with S_OK.
    HRESULT GetTexture(LPCSTR name, LPDIRECT3DBASETEXTURE8* out) override
    {
        EffectParam* p = find(name, EffectParamType::Texture);
        if (!p || !out)
            return D3DERR_INVALIDCALL;
        *out = textures_[size_t(p - desc_.params.data())];
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

    // Refused between Begin and End, because saved_ covers the states of the technique that Begin
    // saw. Null selects the first technique; an unknown name leaves the selection as it was.
    HRESULT SetTechnique(LPCSTR name) override
    {
        if (begun_)
            return D3DERR_INVALIDCALL;
        if (!name) {
            technique_ = 0;
            return S_OK;
        }
        for (size_t i = 0; i < desc_.techniques.size(); ++i)
            if (desc_.techniques[i].name == name) {
                technique_ = i;
                return S_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetTechnique(LPCSTR* name) override
    {
        if (!name)
            return D3DERR_INVALIDCALL;
        *name = desc_.techniques[technique_].name.c_str();
        return S_OK;
    }

    // Records the states of all passes, not just the first, so that End can undo whichever passes
    // were applied. With D3DXFX_DONOTSAVESTATE saved_ stays empty and End restores nothing.
    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        if (begun_ || (flags & ~DWORD(D3DXFX_DONOTSAVESTATE)))
            return D3DERR_INVALIDCALL;
        if (!(flags & D3DXFX_DONOTSAVESTATE)) {
            for (const EffectPass& pass : desc_.techniques[technique_].passes)
                for (const StateAssignment& a : pass.states) {
                    // If two passes set the same state, one entry is enough: nothing is applied
                    // during this loop, so a second read would give the same value.
                    if (alreadySaved(a))
                        continue;
                    SavedState s{a.kind, a.state, a.stage};
                    HRESULT hr = capture(s);
                    if (FAILED(hr)) {
                        // begun_ is still false here, so after a failed read there is nothing to
                        // End; the texture references collected so far are dropped at once.
                        releaseSaved();
                        return hr;
                    }
                    saved_.push_back(s);
                }
        }
        begun_ = true;
        if (passes)
            *passes = UINT(desc_.techniques[technique_].passes.size());
        return S_OK;
    }

    HRESULT Pass(UINT index) override
    {
        const auto& passes = desc_.techniques[technique_].passes;
        if (!begun_ || index >= passes.size())
            return D3DERR_INVALIDCALL;
        // A failing assignment does not stop the rest of the pass. The caller gets the first
        // error.
        HRESULT result = S_OK;
        for (const StateAssignment& a : passes[index].states) {
            HRESULT hr = apply(a);
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        return result;
    }

    HRESULT End() override
    {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        HRESULT result = S_OK;
        for (const SavedState& s : saved_) {
            HRESULT hr = restore(s);
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
        // The references go after the loop, since restoring a texture needs it alive. begun_ is
        // cleared even if a restore failed, so Begin can be called again.
        releaseSaved();
        begun_ = false;
        return result;
    }

    // Neither callback touches the parameters: textures given to SetTexture stay referenced, so a
    // caller that must free them before a device reset has to set null first.
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    // The parser refuses duplicate names, so the first match decides. A parameter of another type
    // counts as not found, which keeps a setter from writing the wrong storage.
    EffectParam* find(LPCSTR name, EffectParamType type)
    {
        if (!name)
            return nullptr;
        for (EffectParam& p : desc_.params)
            if (p.name == name)
                return p.type == type ? &p : nullptr;
        return nullptr;
    }
    // Shared by float, vector and matrix, which pass 1, 4 and 16 for n. The values lie at the
    // front of p->values, a matrix row by row.
    HRESULT setFloats(LPCSTR name, EffectParamType type, const float* v, size_t n)
    {
        EffectParam* p = find(name, type);
        if (!p || !v)
            return D3DERR_INVALIDCALL;
        std::memcpy(p->values, v, n * sizeof(float));
        return S_OK;
    }
    HRESULT getFloats(LPCSTR name, EffectParamType type, float* v, size_t n)
    {
        EffectParam* p = find(name, type);
        if (!p || !v)
            return D3DERR_INVALIDCALL;
        std::memcpy(v, p->values, n * sizeof(float));
        return S_OK;
    }

    bool alreadySaved(const StateAssignment& a) const
    {
        for (const SavedState& s : saved_)
            if (s.kind == a.kind && s.state == a.state && s.stage == a.stage)
                return true;
        return false;
    }

    HRESULT capture(SavedState& s)
    {
        switch (s.kind) {
        case StateKind::RenderState: return device_->GetRenderState(D3DRENDERSTATETYPE(s.state), &s.value);
        case StateKind::StageState:
            return device_->GetTextureStageState(s.stage, D3DTEXTURESTAGESTATETYPE(s.state), &s.value);
        // The reference that GetTexture adds belongs to the entry until releaseSaved.
        case StateKind::Texture: return device_->GetTexture(s.stage, &s.texture);
        case StateKind::Transform: return device_->GetTransform(D3DTRANSFORMSTATETYPE(s.state), &s.matrix);
        case StateKind::VertexShader: return device_->GetVertexShader(&s.value);
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT restore(const SavedState& s)
    {
        switch (s.kind) {
        case StateKind::RenderState: return device_->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value);
        case StateKind::StageState:
            return device_->SetTextureStageState(s.stage, D3DTEXTURESTAGESTATETYPE(s.state), s.value);
        case StateKind::Texture: return device_->SetTexture(s.stage, s.texture);
        case StateKind::Transform: return device_->SetTransform(D3DTRANSFORMSTATETYPE(s.state), &s.matrix);
        // Handle 0 is "none set yet", which no device accepts back; the pass's shader stays.
        case StateKind::VertexShader: return s.value ? device_->SetVertexShader(s.value) : S_OK;
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT apply(const StateAssignment& a)
    {
        // A negative param marks a literal, whose value the parser has already encoded. Otherwise
        // the parameter is read now, at Pass time.
        const EffectParam* p = a.param >= 0 ? &desc_.params[size_t(a.param)] : nullptr;
        DWORD value = a.value;
        if (p) {
            // Float states travel as their bit pattern in a DWORD: 1.0f goes out as 0x3F800000,
            // where a numeric conversion would send 1.
            if (p->type == EffectParamType::Float)
                std::memcpy(&value, &p->values[0], 4);
            else
                value = p->dword;
        }
        switch (a.kind) {
        case StateKind::RenderState: return device_->SetRenderState(D3DRENDERSTATETYPE(a.state), value);
        case StateKind::StageState:
            return device_->SetTextureStageState(a.stage, D3DTEXTURESTAGESTATETYPE(a.state), value);
        // The parser accepts texture and transform states only with a parameter, so a.param is a
        // real index here and p is not null in the next case. An empty slot passes null, which
        // unbinds the stage.
        case StateKind::Texture: return device_->SetTexture(a.stage, textures_[size_t(a.param)]);
        case StateKind::Transform: {
            D3DMATRIX m;
            std::memcpy(&m.m[0][0], p->values, sizeof m.m);
            return device_->SetTransform(D3DTRANSFORMSTATETYPE(a.state), &m);
        }
        case StateKind::VertexShader: return device_->SetVertexShader(value);
        }
        return D3DERR_INVALIDCALL;
    }

    void releaseSaved()
    {
        for (SavedState& s : saved_)
            SafeRelease(s.texture);
        saved_.clear();
    }

    IDirect3DDevice8* device_;
    // Must stay declared before textures_, because the constructor sizes that vector from the
    // already initialised desc_.
    EffectDesc desc_;
    std::vector<IDirect3DBaseTexture8*> textures_; // per parameter; only texture parameters fill theirs
    // Index into desc_.techniques. The starting 0 is valid because parsing fails for an effect
    // without a technique.
    size_t technique_ = 0;
    bool begun_ = false;
    std::vector<SavedState> saved_;
};

} // namespace
} // namespace d3dx8

HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize, LPD3DXEFFECT* ppEffect,
                         LPD3DXBUFFER* ppCompilationErrors)
{
    if (ppCompilationErrors)
        *ppCompilationErrors = nullptr;
    if (!pDevice || !pSrcData || !ppEffect)
        return D3DERR_INVALIDCALL;
    *ppEffect = nullptr;
    d3dx8::EffectDesc desc;
    std::string errors;
    HRESULT hr = d3dx8::ParseEffect(static_cast<const char*>(pSrcData), SrcDataSize, desc, errors);
    if (FAILED(hr)) {
        // The extra byte is the terminating zero, so the buffer reads as a C string.
        if (ppCompilationErrors)
            d3dx8::CreateBufferWith(errors.c_str(), errors.size() + 1, ppCompilationErrors);
        return hr;
    }
    *ppEffect = new (std::nothrow) d3dx8::Effect(pDevice, std::move(desc));
    return *ppEffect ? S_OK : E_OUTOFMEMORY;
}
