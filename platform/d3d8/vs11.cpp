// vs.1.1 to GLSL: one GLSL statement group per instruction, written through a
// vec4 temporary so that a destination may also be a source. Row-vector
// matrices (m4x4 and kin) are dot products with consecutive constants, as the
// token program states them. Clip depth 0..1 becomes GL's -1..1 at the end.
#include "platform/d3d8/vs11.h"

#include "platform/d3d8/glsl_text.h"

#include <cstdio>
#include <cstring>

namespace d3d8 {
namespace {

// The declaration instruction that later assemblers emit into vs_1_1 code; it
// carries no meaning here (the device's declaration binds the inputs).
constexpr DWORD kOpcodeDcl = 31;

// sources counts the tokens after the destination token; it drives both the operand loop in
// Translator::instruction and the step to the next instruction in TranslateVs11.
struct OpInfo {
    DWORD opcode;
    int sources;
    const char* name;
};

// -1 marks nop, which has no operand tokens, not even a destination. The matrix forms count two
// sources although they read several constants, since the tokens name just the first row. A new
// entry needs a case in Translator::instruction, whose default treats the opcode as a matrix
// product.
const OpInfo kOps[] = {
    {D3DSIO_NOP, -1, "nop"},  {D3DSIO_MOV, 1, "mov"},   {D3DSIO_ADD, 2, "add"},   {D3DSIO_SUB, 2, "sub"},
    {D3DSIO_MAD, 3, "mad"},   {D3DSIO_MUL, 2, "mul"},   {D3DSIO_RCP, 1, "rcp"},   {D3DSIO_RSQ, 1, "rsq"},
    {D3DSIO_DP3, 2, "dp3"},   {D3DSIO_DP4, 2, "dp4"},   {D3DSIO_MIN, 2, "min"},   {D3DSIO_MAX, 2, "max"},
    {D3DSIO_SLT, 2, "slt"},   {D3DSIO_SGE, 2, "sge"},   {D3DSIO_EXP, 1, "exp"},   {D3DSIO_LOG, 1, "log"},
    {D3DSIO_LIT, 1, "lit"},   {D3DSIO_DST, 2, "dst"},   {D3DSIO_FRC, 1, "frc"},   {D3DSIO_M4x4, 2, "m4x4"},
    {D3DSIO_M4x3, 2, "m4x3"}, {D3DSIO_M3x4, 2, "m3x4"}, {D3DSIO_M3x3, 2, "m3x3"}, {D3DSIO_M3x2, 2, "m3x2"},
    {D3DSIO_EXPP, 1, "expp"}, {D3DSIO_LOGP, 1, "logp"},
};

const OpInfo* findOp(DWORD opcode)
{
    for (const OpInfo& op : kOps)
        if (op.opcode == opcode)
            return &op;
    return nullptr;
}

// Turns one instruction at a time into GLSL: instruction() gets operand text from dest() and
// source() and appends statements to body. body is kept apart from out->glsl because the input
// declarations that must precede it depend on inputMask, which source() completes only with the
// last instruction.
struct Translator {
    TranslatedVs* out;
    std::string body;
    bool usesRelative = false;

    // A source operand as a GLSL vec4 expression; empty on an invalid token.
    std::string source(DWORD tok, UINT rowOffset)
    {
        // Operand tokens carry bit 31, so an opcode standing where an operand belongs is caught
        // here.
        if (!(tok & 0x80000000u))
            return {};
        UINT type = (tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
        UINT num = tok & D3DSP_REGNUM_MASK;
        bool relative = (tok & D3DVS_ADDRESSMODE_MASK) != 0;
        DWORD mod = tok & D3DSP_SRCMOD_MASK;
        if (mod != D3DSPSM_NONE && mod != D3DSPSM_NEG)
            return {};
        if (relative && type != D3DSPR_CONST)
            return {};
        char reg[64];
        switch (type) {
        case D3DSPR_TEMP:
            if (num >= kVsTempCount)
                return {};
            snprintf(reg, sizeof reg, "r[%u]", num);
            break;
        case D3DSPR_INPUT:
            if (num >= kVsInputCount)
                return {};
            // TranslateVs11 declares exactly the inputs marked here; a read without its bit would
            // name an undeclared variable.
            out->inputMask |= 1u << num;
            snprintf(reg, sizeof reg, "v%u", num);
            break;
        case D3DSPR_CONST:
            if (relative) {
                usesRelative = true;
                // a0x is known only at run time, so the range check is left to cr(), which yields
                // zero outside 0..95.
                snprintf(reg, sizeof reg, "cr(a0x + %u)", num + rowOffset);
            } else {
                // The row counts too: m4x4 from base 92 ends at c[95] and passes, while base 93
                // fails on its fourth row.
                if (num + rowOffset >= kVsConstantCount)
                    return {};
                snprintf(reg, sizeof reg, "c[%u]", num + rowOffset);
            }
            break;
        default: return {};
        }
        std::string e = reg;
        DWORD sw = (tok & D3DVS_SWIZZLE_MASK) >> D3DVS_SWIZZLE_SHIFT;
        // 0xE4 (binary 11 10 01 00) is the identity and needs no suffix. Two bits select each
        // component, x lowest, so 0x1B gives .wzyx.
        if (sw != 0xE4) {
            e += '.';
            for (int i = 0; i < 4; ++i)
                e += "xyzw"[(sw >> (2 * i)) & 3];
        }
        if (mod == D3DSPSM_NEG)
            e = "(-" + e + ")";
        return e;
    }

    // The destination register name and its write mask; false on an invalid token.
    bool dest(DWORD tok, std::string* name, UINT* mask, bool* isAddress)
    {
        // These modifiers are refused because instruction() would store the value without applying
        // them.
        if (!(tok & 0x80000000u) || (tok & (D3DSP_DSTMOD_MASK | D3DSP_DSTSHIFT_MASK | D3DVS_ADDRESSMODE_MASK)))
            return false;
        UINT type = (tok & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
        UINT num = tok & D3DSP_REGNUM_MASK;
        *mask = (tok & D3DSP_WRITEMASK_ALL) >> 16;
        *isAddress = false;
        char reg[32];
        switch (type) {
        case D3DSPR_TEMP:
            if (num >= kVsTempCount)
                return false;
            snprintf(reg, sizeof reg, "r[%u]", num);
            break;
        case D3DSPR_ADDR:
            if (num != 0 || *mask != 1)
                return false;
            *isAddress = true;
            snprintf(reg, sizeof reg, "a0x");
            break;
        case D3DSPR_RASTOUT:
            if (num > D3DSRO_POINT_SIZE)
                return false;
            snprintf(reg, sizeof reg, "%s", num == D3DSRO_POSITION ? "oPos" : num == D3DSRO_FOG ? "oFog" : "oPts");
            break;
        case D3DSPR_ATTROUT:
            if (num > 1)
                return false;
            snprintf(reg, sizeof reg, "oD%u", num);
            break;
        case D3DSPR_TEXCRDOUT:
            if (num > 7)
                return false;
            snprintf(reg, sizeof reg, "oT[%u]", num);
            break;
        default: return false;
        }
        *name = reg;
        return *mask != 0;
    }

    // Appends the statements for one instruction; p points at the destination token, and
    // TranslateVs11 has checked that the sources behind it lie within the program. The full result
    // goes to t first, and the end of the method stores the masked components. False can leave a
    // partial body, which the caller then abandons.
    bool instruction(const OpInfo& op, const DWORD* p)
    {
        std::string dst;
        UINT mask = 0;
        bool address = false;
        if (!dest(p[0], &dst, &mask, &address))
            return false;
        std::string s[3];
        int rows = 0;
        switch (op.opcode) {
        case D3DSIO_M4x4: rows = 4; break;
        case D3DSIO_M4x3: rows = 3; break;
        case D3DSIO_M3x4: rows = 4; break;
        case D3DSIO_M3x3: rows = 3; break;
        case D3DSIO_M3x2: rows = 2; break;
        default: break;
        }
        for (int i = 0; i < op.sources; ++i) {
            s[i] = source(p[1 + i], 0);
            if (s[i].empty())
                return false;
        }
        // Scalar instructions read the last component of the swizzled source.
        std::string sc = "(" + s[0] + ").w";
        switch (op.opcode) {
        case D3DSIO_MOV: AppendFormat(body, "t = %s;\n", s[0].c_str()); break;
        case D3DSIO_ADD: AppendFormat(body, "t = %s + %s;\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_SUB: AppendFormat(body, "t = %s - %s;\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_MUL: AppendFormat(body, "t = %s * %s;\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_MAD: AppendFormat(body, "t = %s * %s + %s;\n", s[0].c_str(), s[1].c_str(), s[2].c_str()); break;
        case D3DSIO_RCP: AppendFormat(body, "t = vec4(rcp1(%s));\n", sc.c_str()); break;
        case D3DSIO_RSQ: AppendFormat(body, "t = vec4(rsq1(%s));\n", sc.c_str()); break;
        case D3DSIO_DP3: AppendFormat(body, "t = vec4(dot((%s).xyz, (%s).xyz));\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_DP4: AppendFormat(body, "t = vec4(dot(%s, %s));\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_MIN: AppendFormat(body, "t = min(%s, %s);\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_MAX: AppendFormat(body, "t = max(%s, %s);\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_SLT: AppendFormat(body, "t = vec4(lessThan(%s, %s));\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_SGE: AppendFormat(body, "t = vec4(greaterThanEqual(%s, %s));\n", s[0].c_str(), s[1].c_str()); break;
        case D3DSIO_EXP: AppendFormat(body, "t = vec4(exp2(%s));\n", sc.c_str()); break;
        case D3DSIO_LOG: AppendFormat(body, "t = vec4(log1(%s));\n", sc.c_str()); break;
        case D3DSIO_EXPP: AppendFormat(body, "t = expp1(%s);\n", sc.c_str()); break;
        case D3DSIO_LOGP: AppendFormat(body, "t = logp1(%s);\n", sc.c_str()); break;
        case D3DSIO_LIT: AppendFormat(body, "t = lit1(%s);\n", s[0].c_str()); break;
        case D3DSIO_DST:
            AppendFormat(body, "t = vec4(1.0, (%s).y * (%s).y, (%s).z, (%s).w);\n", s[0].c_str(), s[1].c_str(),
                         s[0].c_str(), s[1].c_str());
            break;
        case D3DSIO_FRC: AppendFormat(body, "t = fract(%s);\n", s[0].c_str()); break;
        default: {
            bool four = op.opcode == D3DSIO_M4x4 || op.opcode == D3DSIO_M4x3;
            // Rows fill t from x on, so m4x3 leaves t.w at 0, and a destination mask that includes
            // w stores that 0.
            body += ("t = vec4(0.0);\n");
            for (int r = 0; r < rows; ++r) {
                // The second operand is read again with the row added to its constant number: m4x3
                // with c[4] uses c[4], c[5] and c[6].
                std::string row = source(p[2], (UINT)r);
                if (row.empty())
                    return false;
                if (four)
                    AppendFormat(body, "t.%c = dot(%s, %s);\n", "xyzw"[r], s[0].c_str(), row.c_str());
                else
                    AppendFormat(body, "t.%c = dot((%s).xyz, (%s).xyz);\n", "xyzw"[r], s[0].c_str(), row.c_str());
            }
            break;
        }
        }
        if (address) {
            // vs.1.1 loads the address register rounding toward negative infinity.
            body += ("a0x = int(floor(t.x));\n");
        } else if (dst == "oFog" || dst == "oPts") {
            AppendFormat(body, "%s = t.x;\n", dst.c_str());
        } else {
            // Naming the same components on both sides makes a masked write: mask 10 (binary 1010)
            // gives r[0].yw = t.yw and keeps x and z.
            std::string m;
            for (int i = 0; i < 4; ++i)
                if (mask & (1u << i))
                    m += "xyzw"[i];
            AppendFormat(body, "%s.%s = t.%s;\n", dst.c_str(), m.c_str(), m.c_str());
        }
        return true;
    }
};

// Holds the uniform, the outputs and the helpers that instruction() calls. #version directly
// follows the opening delimiter because no other code may precede it. The 96 here must match
// kVsConstantCount. lit1 tests s.y before pow, which GLSL leaves undefined for a negative base or
// for 0 with an exponent of 0 or less; (0.5, 0.5, 0, 2) gives (1, 0.5, 0.25, 1). expp1(2.5) gives
// (4, 0.5, about 5.66, 1), and logp1(10) splits into exponent 3 and mantissa 10 / 8 = 1.25.
const char* kPrelude = R"(#version 330 core
uniform vec4 c[96];
out vec4 twDiffuse;
out vec4 twSpecular;
out vec4 twTex[8];
out float twFog;
vec4 cr(int i) { return (i >= 0 && i < 96) ? c[i] : vec4(0.0); }
float rcp1(float x) { return x == 1.0 ? 1.0 : 1.0 / x; }
float rsq1(float x) { float a = abs(x); return a == 1.0 ? 1.0 : inversesqrt(a); }
float log1(float x) { return log2(abs(x)); }
vec4 expp1(float x) { float f = floor(x); return vec4(exp2(f), x - f, exp2(x), 1.0); }
vec4 logp1(float x) {
    float a = abs(x);
    if (a == 0.0) return vec4(-1.0 / 0.0, 1.0, -1.0 / 0.0, 1.0);
    float e = floor(log2(a));
    return vec4(e, a / exp2(e), log2(a), 1.0);
}
vec4 lit1(vec4 s) {
    float p = clamp(s.w, -127.9961, 127.9961);
    float sp = s.x > 0.0 ? (s.y > 0.0 ? pow(s.y, p) : (p == 0.0 ? 1.0 : 0.0)) : 0.0;
    return vec4(1.0, max(s.x, 0.0), sp, 1.0);
}
)";

} // namespace

// Zero doubles as the error value, on which ParseDeclaration rejects the element.
UINT DeclTypeSize(UINT type)
{
    switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_D3DCOLOR: return 4;
    case D3DVSDT_UBYTE4: return 4;
    case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_SHORT4: return 8;
    default: return 0;
    }
}

// Walks the tokens once, keeping the current stream and a running byte offset, and places each
// data token's element at that offset: FLOAT3, D3DCOLOR and FLOAT2 land at 0, 12 and 16. After a
// failure the lists may hold what was read so far, so they count only on D3D_OK.
HRESULT ParseDeclaration(const DWORD* tokens, size_t maxTokens, VertexDeclaration* out)
{
    if (!tokens || !out)
        return D3DERR_INVALIDCALL;
    out->elements.clear();
    out->constants.clear();
    UINT stream = 0, offset = 0, used = 0;
    bool haveStream = false;
    for (size_t i = 0; i < maxTokens; ++i) {
        DWORD t = tokens[i];
        // Tested before the switch, because the end token's type bits match none of its cases and
        // would be rejected.
        if (t == D3DVSD_END())
            return D3D_OK;
        DWORD kind = (t & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
        switch (kind) {
        case D3DVSD_TOKEN_NOP: break;
        case D3DVSD_TOKEN_STREAM:
            if (t & D3DVSD_STREAMTESSMASK)
                return D3DERR_INVALIDCALL;
            stream = t & D3DVSD_STREAMNUMBERMASK;
            offset = 0;
            haveStream = true;
            break;
        case D3DVSD_TOKEN_STREAMDATA:
            if (!haveStream)
                return D3DERR_INVALIDCALL;
            if (t & D3DVSD_DATALOADTYPEMASK) {
                // A skip is counted in DWORDs: 2 moves the next element 8 bytes on without binding
                // a register.
                offset += 4 * ((t & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT);
            } else {
                UINT type = (t & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
                UINT reg = t & D3DVSD_VERTEXREGMASK;
                UINT size = DeclTypeSize(type);
                // Bit n of used marks register n as taken. The range test comes first so that the
                // shift stays in range.
                if (size == 0 || reg >= kVsInputCount || (used & (1u << reg)))
                    return D3DERR_INVALIDCALL;
                used |= 1u << reg;
                out->elements.push_back({stream, offset, type, reg});
                offset += size;
            }
            break;
        case D3DVSD_TOKEN_CONSTMEM: {
            UINT count = (t & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
            UINT addr = t & D3DVSD_CONSTADDRESSMASK;
            // The last data token is at i + 4 * count, so this bounds the memcpy below. Two
            // constants from register 94 end at c[95] and pass; three fail.
            if (addr + count > kVsConstantCount || i + 4 * count >= maxTokens)
                return D3DERR_INVALIDCALL;
            for (UINT k = 0; k < count; ++k) {
                ConstantLoad c{addr + k, {}};
                memcpy(c.value.data(), tokens + i + 1 + 4 * k, 16);
                out->constants.push_back(c);
            }
            i += 4 * count;
            break;
        }
        default: return D3DERR_INVALIDCALL;
        }
    }
    return D3DERR_INVALIDCALL;
}

// Checks the version, feeds each arithmetic instruction to Translator, collects def constants,
// then joins prelude, input declarations, register setup, body and output code. out->glsl is
// filled only once the end token was found, so it stays empty when a program is rejected. Def
// values are not in the text, which reads c[n]; they have to be loaded into that uniform from
// out->defs.
HRESULT TranslateVs11(const DWORD* tokens, size_t maxTokens, TranslatedVs* out)
{
    if (!tokens || !out || maxTokens == 0)
        return D3DERR_INVALIDCALL;
    *out = TranslatedVs{};
    DWORD version = tokens[0];
    if (version != D3DVS_VERSION(1, 1) && version != D3DVS_VERSION(1, 0))
        return D3DERR_INVALIDCALL;
    out->version = version;
    Translator tr{out, {}};
    size_t i = 1;
    bool ended = false;
    while (i < maxTokens) {
        DWORD t = tokens[i];
        DWORD opcode = t & D3DSI_OPCODE_MASK;
        if (opcode == D3DSIO_END) {
            if (t != D3DVS_END())
                return D3DERR_INVALIDCALL;
            ended = true;
            break;
        }
        if (opcode == D3DSIO_COMMENT) {
            // The length leaves out the comment token itself, hence the 1. A length past the end
            // stops the loop, and the missing end token then fails the call.
            i += 1 + ((t & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT);
            continue;
        }
        // Has to follow the comment test, because a comment keeps its length in these upper bits.
        if (t & 0xFFFF0000u) // co-issue, predication and length fields are not vs.1.1
            return D3DERR_INVALIDCALL;
        if (opcode == kOpcodeDcl) {
            if (i + 2 >= maxTokens)
                return D3DERR_INVALIDCALL;
            i += 3;
            continue;
        }
        if (opcode == D3DSIO_DEF) {
            if (i + 5 >= maxTokens)
                return D3DERR_INVALIDCALL;
            DWORD d = tokens[i + 1];
            UINT num = d & D3DSP_REGNUM_MASK;
            if (((d & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT) != D3DSPR_CONST || num >= kVsConstantCount)
                return D3DERR_INVALIDCALL;
            ConstantLoad c{num, {}};
            memcpy(c.value.data(), tokens + i + 2, 16);
            out->defs.push_back(c);
            i += 6;
            continue;
        }
        const OpInfo* op = findOp(opcode);
        if (!op)
            return D3DERR_INVALIDCALL;
        if (op->sources < 0) {
            ++i;
            continue;
        }
        // The last source is at i + 1 + sources; for mad that is i + 4, and the next instruction
        // starts at i + 5.
        if (i + 1 + (size_t)op->sources >= maxTokens)
            return D3DERR_INVALIDCALL;
        if (!tr.instruction(*op, tokens + i + 1))
            return D3DERR_INVALIDCALL;
        i += 2 + (size_t)op->sources;
    }
    if (!ended)
        return D3DERR_INVALIDCALL;

    std::string& g = out->glsl;
    g = kPrelude;
    for (UINT n = 0; n < kVsInputCount; ++n) {
        // inputMask is complete by now. The location equals the register number, so v3 reads
        // attribute 3 whichever other inputs are in use.
        if (out->inputMask & (1u << n)) {
            char line[64];
            snprintf(line, sizeof line, "layout(location = %u) in vec4 v%u;\n", n, n);
            g += line;
        }
    }
    // Registers become locals of main under the names that source() and dest() emit. GLSL locals
    // start undefined, so each register gets a value, and an output that the program does not
    // write keeps its default, such as (0, 0, 0, 1) for position. The size 12 must match
    // kVsTempCount.
    g += "void main() {\n"
         "vec4 r[12];\n"
         "for (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\n"
         "int a0x = 0;\n"
         "vec4 t;\n"
         "vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "vec4 oD0 = vec4(1.0);\n"
         "vec4 oD1 = vec4(0.0);\n"
         "vec4 oT[8];\n"
         "for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "float oFog = 1.0;\n"
         "float oPts = 1.0;\n";
    g += tr.body;
    // z becomes 2z - w: z = 0 gives -w and z = w gives w, which the divide by w turns into -1 and
    // 1.
    g += "gl_Position = vec4(oPos.x, oPos.y, 2.0 * oPos.z - oPos.w, oPos.w);\n"
         "twDiffuse = clamp(oD0, 0.0, 1.0);\n"
         "twSpecular = clamp(oD1, 0.0, 1.0);\n"
         "for (int i = 0; i < 8; ++i) twTex[i] = oT[i];\n"
         "twFog = oFog;\n"
         "}\n";
    return D3D_OK;
}

} // namespace d3d8
