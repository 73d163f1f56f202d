// Effect text to EffectDesc: a tokenizer, a recursive-descent parser, and the
// tables of state names and value names (case-insensitive, as effect files
// spell them freely). A state outside these tables is a compile error.
#include "platform/d3dx8/effect_parser.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3dx8/d3dx8errors.h"

namespace d3dx8 {
namespace {

// ---- value names --------------------------------------------------------

struct Named {
    // Must be lower case: literal lowers the word from the file before comparing, so an entry with
    // a capital letter could not match.
    const char* name;
    DWORD value;
};

enum class Values {
    Bool,
    Number,
    Float,
    ZBuffer,
    Fill,
    Shade,
    Blend,
    BlendOp,
    Cull,
    Cmp,
    Fog,
    StencilOp,
    MaterialSource,
    VertexBlend,
    Wrap,
    PatchEdge,
    TextureOp,
    TextureArg,
    TexCoordIndex,
    Address,
    Filter,
    TransformFlags,
};

// Doubles as the fallback that literal tries when a word is not in the state's own table.
constexpr Named kBool[] = {{"true", 1}, {"false", 0}};
constexpr Named kZBuffer[] = {{"true", D3DZB_TRUE}, {"false", D3DZB_FALSE}, {"usew", D3DZB_USEW}};
constexpr Named kFill[] = {{"point", D3DFILL_POINT}, {"wireframe", D3DFILL_WIREFRAME}, {"solid", D3DFILL_SOLID}};
constexpr Named kShade[] = {{"flat", D3DSHADE_FLAT}, {"gouraud", D3DSHADE_GOURAUD}, {"phong", D3DSHADE_PHONG}};
constexpr Named kBlend[] = {{"zero", D3DBLEND_ZERO},
                            {"one", D3DBLEND_ONE},
                            {"srccolor", D3DBLEND_SRCCOLOR},
                            {"invsrccolor", D3DBLEND_INVSRCCOLOR},
                            {"srcalpha", D3DBLEND_SRCALPHA},
                            {"invsrcalpha", D3DBLEND_INVSRCALPHA},
                            {"destalpha", D3DBLEND_DESTALPHA},
                            {"invdestalpha", D3DBLEND_INVDESTALPHA},
                            {"destcolor", D3DBLEND_DESTCOLOR},
                            {"invdestcolor", D3DBLEND_INVDESTCOLOR},
                            {"srcalphasat", D3DBLEND_SRCALPHASAT},
                            {"bothsrcalpha", D3DBLEND_BOTHSRCALPHA},
                            {"bothinvsrcalpha", D3DBLEND_BOTHINVSRCALPHA}};
constexpr Named kBlendOp[] = {{"add", D3DBLENDOP_ADD},
                              {"subtract", D3DBLENDOP_SUBTRACT},
                              {"revsubtract", D3DBLENDOP_REVSUBTRACT},
                              {"min", D3DBLENDOP_MIN},
                              {"max", D3DBLENDOP_MAX}};
constexpr Named kCull[] = {{"none", D3DCULL_NONE}, {"cw", D3DCULL_CW}, {"ccw", D3DCULL_CCW}};
constexpr Named kCmp[] = {{"never", D3DCMP_NEVER},
                          {"less", D3DCMP_LESS},
                          {"equal", D3DCMP_EQUAL},
                          {"lessequal", D3DCMP_LESSEQUAL},
                          {"greater", D3DCMP_GREATER},
                          {"notequal", D3DCMP_NOTEQUAL},
                          {"greaterequal", D3DCMP_GREATEREQUAL},
                          {"always", D3DCMP_ALWAYS}};
constexpr Named kFog[] = {{"none", D3DFOG_NONE}, {"exp", D3DFOG_EXP}, {"exp2", D3DFOG_EXP2}, {"linear", D3DFOG_LINEAR}};
constexpr Named kStencilOp[] = {{"keep", D3DSTENCILOP_KEEP},       {"zero", D3DSTENCILOP_ZERO},
                                {"replace", D3DSTENCILOP_REPLACE}, {"incrsat", D3DSTENCILOP_INCRSAT},
                                {"decrsat", D3DSTENCILOP_DECRSAT}, {"invert", D3DSTENCILOP_INVERT},
                                {"incr", D3DSTENCILOP_INCR},       {"decr", D3DSTENCILOP_DECR}};
constexpr Named kMaterialSource[] = {
    {"material", D3DMCS_MATERIAL}, {"color1", D3DMCS_COLOR1}, {"color2", D3DMCS_COLOR2}};
constexpr Named kVertexBlend[] = {{"disable", D3DVBF_DISABLE},   {"1weights", D3DVBF_1WEIGHTS},
                                  {"2weights", D3DVBF_2WEIGHTS}, {"3weights", D3DVBF_3WEIGHTS},
                                  {"tweening", D3DVBF_TWEENING}, {"0weights", D3DVBF_0WEIGHTS}};
// The names are bit flags and literal ORs its terms, so u | v gives 1 | 2 = 3. The two spellings
// overlap: coord0 is the same bit as u, coord1 as v and coord2 as w.
constexpr Named kWrap[] = {{"u", D3DWRAP_U}, {"v", D3DWRAP_V}, {"w", D3DWRAP_W}, {"coord0", 1},
                           {"coord1", 2},    {"coord2", 4},    {"coord3", 8}};
constexpr Named kPatchEdge[] = {{"discrete", 0}, {"continuous", 1}};
constexpr Named kTextureOp[] = {{"disable", D3DTOP_DISABLE},
                                {"selectarg1", D3DTOP_SELECTARG1},
                                {"selectarg2", D3DTOP_SELECTARG2},
                                {"modulate", D3DTOP_MODULATE},
                                {"modulate2x", D3DTOP_MODULATE2X},
                                {"modulate4x", D3DTOP_MODULATE4X},
                                {"add", D3DTOP_ADD},
                                {"addsigned", D3DTOP_ADDSIGNED},
                                {"addsigned2x", D3DTOP_ADDSIGNED2X},
                                {"subtract", D3DTOP_SUBTRACT},
                                {"addsmooth", D3DTOP_ADDSMOOTH},
                                {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA},
                                {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA},
                                {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA},
                                {"blendtexturealphapm", D3DTOP_BLENDTEXTUREALPHAPM},
                                {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA},
                                {"premodulate", D3DTOP_PREMODULATE},
                                {"modulatealpha_addcolor", D3DTOP_MODULATEALPHA_ADDCOLOR},
                                {"modulatecolor_addalpha", D3DTOP_MODULATECOLOR_ADDALPHA},
                                {"modulateinvalpha_addcolor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                                {"modulateinvcolor_addalpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                                {"bumpenvmap", D3DTOP_BUMPENVMAP},
                                {"bumpenvmapluminance", D3DTOP_BUMPENVMAPLUMINANCE},
                                {"dotproduct3", D3DTOP_DOTPRODUCT3},
                                {"multiplyadd", D3DTOP_MULTIPLYADD},
                                {"lerp", D3DTOP_LERP}};
// Sources and modifiers share one table because an argument can combine them: texture | complement
// gives 0x02 | 0x10 = 0x12.
constexpr Named kTextureArg[] = {{"diffuse", D3DTA_DIFFUSE},       {"current", D3DTA_CURRENT},
                                 {"texture", D3DTA_TEXTURE},       {"tfactor", D3DTA_TFACTOR},
                                 {"specular", D3DTA_SPECULAR},     {"temp", D3DTA_TEMP},
                                 {"complement", D3DTA_COMPLEMENT}, {"alphareplicate", D3DTA_ALPHAREPLICATE}};
// The generation modes occupy the upper half of the DWORD, which leaves the low bits for a
// coordinate set: cameraspacenormal | 1 gives 0x00010001.
constexpr Named kTexCoordIndex[] = {{"passthru", D3DTSS_TCI_PASSTHRU},
                                    {"cameraspacenormal", D3DTSS_TCI_CAMERASPACENORMAL},
                                    {"cameraspaceposition", D3DTSS_TCI_CAMERASPACEPOSITION},
                                    {"cameraspacereflectionvector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR}};
constexpr Named kAddress[] = {{"wrap", D3DTADDRESS_WRAP},
                              {"mirror", D3DTADDRESS_MIRROR},
                              {"clamp", D3DTADDRESS_CLAMP},
                              {"border", D3DTADDRESS_BORDER},
                              {"mirroronce", D3DTADDRESS_MIRRORONCE}};
constexpr Named kFilter[] = {{"none", D3DTEXF_NONE},           {"point", D3DTEXF_POINT},
                             {"linear", D3DTEXF_LINEAR},       {"anisotropic", D3DTEXF_ANISOTROPIC},
                             {"flatcubic", D3DTEXF_FLATCUBIC}, {"gaussiancubic", D3DTEXF_GAUSSIANCUBIC}};
// projected is a flag to be combined with a count: count3 | projected gives 3 | 256 = 259.
constexpr Named kTransformFlags[] = {{"disable", D3DTTFF_DISABLE}, {"count1", D3DTTFF_COUNT1},
                                     {"count2", D3DTTFF_COUNT2},   {"count3", D3DTTFF_COUNT3},
                                     {"count4", D3DTTFF_COUNT4},   {"projected", D3DTTFF_PROJECTED}};
// Names for a literal vertexshader value, which is a vertex format: xyz | normal | tex1 gives
// 0x002 | 0x010 | 0x100 = 0x112.
constexpr Named kFvf[] = {
    {"xyz", D3DFVF_XYZ},     {"xyzrhw", D3DFVF_XYZRHW},   {"xyzb1", D3DFVF_XYZB1},       {"xyzb2", D3DFVF_XYZB2},
    {"xyzb3", D3DFVF_XYZB3}, {"xyzb4", D3DFVF_XYZB4},     {"xyzb5", D3DFVF_XYZB5},       {"normal", D3DFVF_NORMAL},
    {"psize", D3DFVF_PSIZE}, {"diffuse", D3DFVF_DIFFUSE}, {"specular", D3DFVF_SPECULAR}, {"tex0", D3DFVF_TEX0},
    {"tex1", D3DFVF_TEX1},   {"tex2", D3DFVF_TEX2},       {"tex3", D3DFVF_TEX3},         {"tex4", D3DFVF_TEX4},
    {"tex5", D3DFVF_TEX5},   {"tex6", D3DFVF_TEX6},       {"tex7", D3DFVF_TEX7},         {"tex8", D3DFVF_TEX8}};

// Returns the array's length with its pointer, so tables of different sizes fit the single return
// type of namesFor.
template <size_t N> constexpr std::pair<const Named*, size_t> table(const Named (&t)[N]) { return {t, N}; }

// Number and Float reach the default case. Its zero count makes the search in literal find nothing
// without touching the null pointer. A new kind with a table needs a case here, or its names are
// reported as unknown.
std::pair<const Named*, size_t> namesFor(Values v)
{
    switch (v) {
    case Values::Bool: return table(kBool);
    case Values::ZBuffer: return table(kZBuffer);
    case Values::Fill: return table(kFill);
    case Values::Shade: return table(kShade);
    case Values::Blend: return table(kBlend);
    case Values::BlendOp: return table(kBlendOp);
    case Values::Cull: return table(kCull);
    case Values::Cmp: return table(kCmp);
    case Values::Fog: return table(kFog);
    case Values::StencilOp: return table(kStencilOp);
    case Values::MaterialSource: return table(kMaterialSource);
    case Values::VertexBlend: return table(kVertexBlend);
    case Values::Wrap: return table(kWrap);
    case Values::PatchEdge: return table(kPatchEdge);
    case Values::TextureOp: return table(kTextureOp);
    case Values::TextureArg: return table(kTextureArg);
    case Values::TexCoordIndex: return table(kTexCoordIndex);
    case Values::Address: return table(kAddress);
    case Values::Filter: return table(kFilter);
    case Values::TransformFlags: return table(kTransformFlags);
    default: return {nullptr, 0};
    }
}

// ---- state names --------------------------------------------------------

struct StateName {
    // Lower case for the same reason as in the value tables: assignment lowers the state name
    // before it compares.
    const char* name;
    DWORD state;
    // Decides both the literal syntax and the parameter type: Float asks for a float parameter,
    // every other kind for a dword.
    Values values;
};

// Searched by assignment after kStageStates has given no match. These states belong to the device
// as a whole, so an index in brackets is an error for them.
constexpr StateName kRenderStates[] = {
    {"zenable", D3DRS_ZENABLE, Values::ZBuffer},
    {"fillmode", D3DRS_FILLMODE, Values::Fill},
    {"shademode", D3DRS_SHADEMODE, Values::Shade},
    {"linepattern", D3DRS_LINEPATTERN, Values::Number},
    {"zwriteenable", D3DRS_ZWRITEENABLE, Values::Bool},
    {"alphatestenable", D3DRS_ALPHATESTENABLE, Values::Bool},
    {"lastpixel", D3DRS_LASTPIXEL, Values::Bool},
    {"srcblend", D3DRS_SRCBLEND, Values::Blend},
    {"destblend", D3DRS_DESTBLEND, Values::Blend},
    {"cullmode", D3DRS_CULLMODE, Values::Cull},
    {"zfunc", D3DRS_ZFUNC, Values::Cmp},
    {"alpharef", D3DRS_ALPHAREF, Values::Number},
    {"alphafunc", D3DRS_ALPHAFUNC, Values::Cmp},
    {"ditherenable", D3DRS_DITHERENABLE, Values::Bool},
    {"alphablendenable", D3DRS_ALPHABLENDENABLE, Values::Bool},
    {"fogenable", D3DRS_FOGENABLE, Values::Bool},
    {"specularenable", D3DRS_SPECULARENABLE, Values::Bool},
    {"zvisible", D3DRS_ZVISIBLE, Values::Bool},
    {"fogcolor", D3DRS_FOGCOLOR, Values::Number},
    {"fogtablemode", D3DRS_FOGTABLEMODE, Values::Fog},
    {"fogstart", D3DRS_FOGSTART, Values::Float},
    {"fogend", D3DRS_FOGEND, Values::Float},
    {"fogdensity", D3DRS_FOGDENSITY, Values::Float},
    {"edgeantialias", D3DRS_EDGEANTIALIAS, Values::Bool},
    {"zbias", D3DRS_ZBIAS, Values::Number},
    {"rangefogenable", D3DRS_RANGEFOGENABLE, Values::Bool},
    {"stencilenable", D3DRS_STENCILENABLE, Values::Bool},
    {"stencilfail", D3DRS_STENCILFAIL, Values::StencilOp},
    {"stencilzfail", D3DRS_STENCILZFAIL, Values::StencilOp},
    {"stencilpass", D3DRS_STENCILPASS, Values::StencilOp},
    {"stencilfunc", D3DRS_STENCILFUNC, Values::Cmp},
    {"stencilref", D3DRS_STENCILREF, Values::Number},
    {"stencilmask", D3DRS_STENCILMASK, Values::Number},
    {"stencilwritemask", D3DRS_STENCILWRITEMASK, Values::Number},
    {"texturefactor", D3DRS_TEXTUREFACTOR, Values::Number},
    {"wrap0", D3DRS_WRAP0, Values::Wrap},
    {"wrap1", D3DRS_WRAP1, Values::Wrap},
    {"wrap2", D3DRS_WRAP2, Values::Wrap},
    {"wrap3", D3DRS_WRAP3, Values::Wrap},
    {"wrap4", D3DRS_WRAP4, Values::Wrap},
    {"wrap5", D3DRS_WRAP5, Values::Wrap},
    {"wrap6", D3DRS_WRAP6, Values::Wrap},
    {"wrap7", D3DRS_WRAP7, Values::Wrap},
    {"clipping", D3DRS_CLIPPING, Values::Bool},
    {"lighting", D3DRS_LIGHTING, Values::Bool},
    {"ambient", D3DRS_AMBIENT, Values::Number},
    {"fogvertexmode", D3DRS_FOGVERTEXMODE, Values::Fog},
    {"colorvertex", D3DRS_COLORVERTEX, Values::Bool},
    {"localviewer", D3DRS_LOCALVIEWER, Values::Bool},
    {"normalizenormals", D3DRS_NORMALIZENORMALS, Values::Bool},
    {"diffusematerialsource", D3DRS_DIFFUSEMATERIALSOURCE, Values::MaterialSource},
    {"specularmaterialsource", D3DRS_SPECULARMATERIALSOURCE, Values::MaterialSource},
    {"ambientmaterialsource", D3DRS_AMBIENTMATERIALSOURCE, Values::MaterialSource},
    {"emissivematerialsource", D3DRS_EMISSIVEMATERIALSOURCE, Values::MaterialSource},
    {"vertexblend", D3DRS_VERTEXBLEND, Values::VertexBlend},
    {"clipplaneenable", D3DRS_CLIPPLANEENABLE, Values::Number},
    {"softwarevertexprocessing", D3DRS_SOFTWAREVERTEXPROCESSING, Values::Bool},
    {"pointsize", D3DRS_POINTSIZE, Values::Float},
    {"pointsize_min", D3DRS_POINTSIZE_MIN, Values::Float},
    {"pointspriteenable", D3DRS_POINTSPRITEENABLE, Values::Bool},
    {"pointscaleenable", D3DRS_POINTSCALEENABLE, Values::Bool},
    {"pointscale_a", D3DRS_POINTSCALE_A, Values::Float},
    {"pointscale_b", D3DRS_POINTSCALE_B, Values::Float},
    {"pointscale_c", D3DRS_POINTSCALE_C, Values::Float},
    {"multisampleantialias", D3DRS_MULTISAMPLEANTIALIAS, Values::Bool},
    {"multisamplemask", D3DRS_MULTISAMPLEMASK, Values::Number},
    {"patchedgestyle", D3DRS_PATCHEDGESTYLE, Values::PatchEdge},
    {"patchsegments", D3DRS_PATCHSEGMENTS, Values::Float},
    {"pointsize_max", D3DRS_POINTSIZE_MAX, Values::Float},
    {"indexedvertexblendenable", D3DRS_INDEXEDVERTEXBLENDENABLE, Values::Bool},
    {"colorwriteenable", D3DRS_COLORWRITEENABLE, Values::Number},
    {"tweenfactor", D3DRS_TWEENFACTOR, Values::Float},
    {"blendop", D3DRS_BLENDOP, Values::BlendOp},
};

// Searched before kRenderStates, so a name entered in both tables would count as a stage state.
// The index in brackets is the stage; without one the state goes to stage 0.
constexpr StateName kStageStates[] = {
    {"colorop", D3DTSS_COLOROP, Values::TextureOp},
    {"colorarg0", D3DTSS_COLORARG0, Values::TextureArg},
    {"colorarg1", D3DTSS_COLORARG1, Values::TextureArg},
    {"colorarg2", D3DTSS_COLORARG2, Values::TextureArg},
    {"alphaop", D3DTSS_ALPHAOP, Values::TextureOp},
    {"alphaarg0", D3DTSS_ALPHAARG0, Values::TextureArg},
    {"alphaarg1", D3DTSS_ALPHAARG1, Values::TextureArg},
    {"alphaarg2", D3DTSS_ALPHAARG2, Values::TextureArg},
    {"resultarg", D3DTSS_RESULTARG, Values::TextureArg},
    {"bumpenvmat00", D3DTSS_BUMPENVMAT00, Values::Float},
    {"bumpenvmat01", D3DTSS_BUMPENVMAT01, Values::Float},
    {"bumpenvmat10", D3DTSS_BUMPENVMAT10, Values::Float},
    {"bumpenvmat11", D3DTSS_BUMPENVMAT11, Values::Float},
    {"texcoordindex", D3DTSS_TEXCOORDINDEX, Values::TexCoordIndex},
    {"addressu", D3DTSS_ADDRESSU, Values::Address},
    {"addressv", D3DTSS_ADDRESSV, Values::Address},
    {"addressw", D3DTSS_ADDRESSW, Values::Address},
    {"bordercolor", D3DTSS_BORDERCOLOR, Values::Number},
    {"magfilter", D3DTSS_MAGFILTER, Values::Filter},
    {"minfilter", D3DTSS_MINFILTER, Values::Filter},
    {"mipfilter", D3DTSS_MIPFILTER, Values::Filter},
    {"mipmaplodbias", D3DTSS_MIPMAPLODBIAS, Values::Float},
    {"maxmiplevel", D3DTSS_MAXMIPLEVEL, Values::Number},
    {"maxanisotropy", D3DTSS_MAXANISOTROPY, Values::Number},
    {"bumpenvlscale", D3DTSS_BUMPENVLSCALE, Values::Float},
    {"bumpenvloffset", D3DTSS_BUMPENVLOFFSET, Values::Float},
    {"texturetransformflags", D3DTSS_TEXTURETRANSFORMFLAGS, Values::TransformFlags},
};

// Exclusive limit for an index in brackets, so 0 to 7 pass. It applies alike to stages, texture
// transforms and world transforms.
constexpr DWORD kStages = 8;

// Folds just A to Z by hand, so the result does not depend on the program's locale. Other bytes
// pass through unchanged.
std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

// ---- tokens -------------------------------------------------------------

enum class T { End, Ident, Number, Punct };

// text is a view into the effect source, not a copy, so a name that must outlive the parse has to
// be copied into a std::string. number and isInteger have meaning for Number tokens alone.
struct Token {
    T type = T::End;
    std::string_view text;
    // A double holds every 32-bit integer exactly, so a colour such as 0xFFFFFFFF survives the
    // trip through it unchanged.
    double number = 0;
    bool isInteger = false;
    int line = 1;
};

// Cuts the source into tokens on demand, moving forward without backtracking. A minus sign is a
// token of its own, which Parser::signedNumber joins to the number after it.
class Lexer {
public:
    Lexer(std::string_view s) : s_(s) {}

    // False means an error and nothing else. The end of input is a success that yields an End
    // token, and later calls yield it again, so the parser can test for it wherever it likes.
    bool next(Token& t, std::string& error)
    {
        // Blanks and comments go first, so that t.line is the line on which the token itself
        // starts.
        skip();
        t = Token{};
        t.line = line_;
        if (failed_) {
            error = "line " + std::to_string(line_) + ": unterminated comment";
            return false;
        }
        if (i_ >= s_.size())
            return true;
        char c = s_[i_];
        auto isAlpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
        auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
        size_t start = i_;
        if (isAlpha(c)) {
            while (i_ < s_.size() && (isAlpha(s_[i_]) || isDigit(s_[i_])))
                ++i_;
            t.type = T::Ident;
        } else if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) {
            // Hex has to be recognised before the decimal path, which would take the 0 as a whole
            // number and leave the x to start a name.
            bool hex = c == '0' && i_ + 1 < s_.size() && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X');
            if (hex) {
                i_ += 2;
                size_t digits = i_;
                // The test for a zero byte is needed because strchr also finds the terminator of
                // its string; a zero byte in the source would otherwise pass as a digit.
                while (i_ < s_.size() && s_[i_] && std::strchr("0123456789abcdefABCDEF", s_[i_]))
                    ++i_;
                uint64_t v = 0;
                auto [p, ec] = std::from_chars(s_.data() + digits, s_.data() + i_, v, 16);
                // 0x without digits fails because from_chars has nothing to convert, and
                // 0x100000000 fails because it needs more than 32 bits.
                if (ec != std::errc() || p != s_.data() + i_ || v > 0xFFFFFFFFu) {
                    error = "line " + std::to_string(line_) + ": bad number";
                    return false;
                }
                t.number = double(v);
                t.isInteger = true;
            } else {
                // Digits and dots are gathered loosely and from_chars is the judge: given 1.2.3 it
                // stops after 1.2, short of the end, and the number is refused.
                while (i_ < s_.size() && (isDigit(s_[i_]) || s_[i_] == '.'))
                    ++i_;
                if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
                    size_t e = i_ + 1;
                    if (e < s_.size() && (s_[e] == '-' || s_[e] == '+'))
                        ++e;
                    // The exponent is taken only if a digit follows. In 2e the number ends after
                    // the 2, and the e starts the next token.
                    if (e < s_.size() && isDigit(s_[e])) {
                        i_ = e;
                        while (i_ < s_.size() && isDigit(s_[i_]))
                            ++i_;
                    }
                }
                std::string_view text = s_.substr(start, i_ - start);
                auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), t.number);
                if (ec != std::errc() || p != text.data() + text.size()) {
                    error = "line " + std::to_string(line_) + ": bad number";
                    return false;
                }
                // Goes by the spelling, not the value: 1.0 and 1e3 are whole numbers but count as
                // non-integers, so a dword parameter refuses them.
                t.isInteger = text.find_first_of(".eE") == std::string_view::npos;
                // The suffix is consumed after the digits were converted, since from_chars would
                // stop at it and the number would look malformed. It also makes 1f a non-integer.
                if (i_ < s_.size() && (s_[i_] == 'f' || s_[i_] == 'F')) {
                    ++i_;
                    t.isInteger = false;
                }
            }
            t.type = T::Number;
        } else if (c != 0 && std::strchr("{}[]<>=;|,-()", c)) {
            // Every punctuation token is one character long, which lets isPunct look at the first
            // character alone. The zero byte is excluded in the condition because strchr would
            // match it.
            ++i_;
            t.type = T::Punct;
        } else {
            error = "line " + std::to_string(line_) + ": unexpected character";
            return false;
        }
        t.text = s_.substr(start, i_ - start);
        return true;
    }

private:
    // Loops because blanks and comments can follow each other in any mix. All line counting
    // happens here, as no token can contain a newline.
    void skip()
    {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                // Stops in front of the newline and leaves it to the next turn of the loop, which
                // counts it.
                while (i_ < s_.size() && s_[i_] != '\n')
                    ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                size_t end = s_.find("*/", i_ + 2);
                if (end == std::string_view::npos) {
                    // This function has no way to report an error, so the flag makes next fail.
                    // line_ is not moved on, so the message names the line on which the comment
                    // opens.
                    failed_ = true;
                    i_ = s_.size();
                    return;
                }
                // A block comment may span lines; without this count the messages after it would
                // name lines too early.
                for (size_t k = i_; k < end; ++k)
                    line_ += s_[k] == '\n';
                i_ = end + 2;
            } else {
                return;
            }
        }
    }

    // Not owned: the caller's buffer must stay alive and unchanged as long as the lexer and its
    // tokens are in use.
    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
    bool failed_ = false;
};

// ---- parser -------------------------------------------------------------

class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text) {}

    // Loads the first token, then lets file do the rest. The grammar rules below share one
    // arrangement: on entry tok_ is the first token of the construct, on success it is the first
    // token after it. A false return from any of them ends the whole parse, with the message in
    // error_.
    HRESULT run(EffectDesc& out, std::string& errors)
    {
        bool ok = advance() && file(out);
        // Required by Effect, which uses technique 0 without checking that it exists.
        if (ok && out.techniques.empty())
            ok = fail("the effect has no technique");
        if (!ok) {
            errors = error_;
            return D3DXERR_INVALIDDATA;
        }
        return S_OK;
    }

private:
    // Keeps the first message, so an outer rule cannot cover up the more exact one of an inner
    // rule. It returns false so that a rule can report and leave in one statement. The line is
    // that of the current token, which may come after the construct at fault.
    bool fail(const std::string& why)
    {
        if (error_.empty())
            error_ = "line " + std::to_string(tok_.line) + ": " + why;
        return false;
    }
    // A lexer message already carries its line number, so it is stored as it is instead of going
    // through fail.
    bool advance()
    {
        std::string e;
        if (!lex_.next(tok_, e)) {
            error_ = e;
            return false;
        }
        return true;
    }
    // The type must be tested first: an End token has empty text, which has no first character to
    // read.
    bool isPunct(char c) const { return tok_.type == T::Punct && tok_.text[0] == c; }
    // Checks the current token and steps past it, so a true result means that the next token has
    // been read as well.
    bool expect(char c)
    {
        if (!isPunct(c))
            return fail(std::string("expected '") + c + "'");
        return advance();
    }

    // Parameters and techniques may come in any mix, but a parameter must be declared before the
    // pass that refers to it, because assignment searches the list built so far.
    bool file(EffectDesc& out)
    {
        while (tok_.type != T::End) {
            if (tok_.type != T::Ident)
                return fail("expected a parameter or technique");
            std::string word = lower(tok_.text);
            if (word == "technique") {
                if (!technique(out))
                    return false;
            } else if (!parameter(out)) {
                return false;
            }
        }
        return true;
    }

    // Reads type, name, an optional initial value and the semicolon. The type word ignores case,
    // while the name keeps its own.
    bool parameter(EffectDesc& out)
    {
        static constexpr std::pair<const char*, EffectParamType> kTypes[] = {{"dword", EffectParamType::Dword},
                                                                             {"float", EffectParamType::Float},
                                                                             {"vector", EffectParamType::Vector},
                                                                             {"matrix", EffectParamType::Matrix},
                                                                             {"texture", EffectParamType::Texture}};
        EffectParam p;
        std::string word = lower(tok_.text);
        bool known = false;
        for (auto [name, type] : kTypes)
            if (word == name) {
                p.type = type;
                known = true;
            }
        if (!known)
            return fail("unknown type '" + std::string(tok_.text) + "'");
        if (!advance())
            return false;
        if (tok_.type != T::Ident)
            return fail("expected a parameter name");
        p.name = std::string(tok_.text);
        // The comparison is exact, so Tint and tint are two parameters. A repeated name is refused
        // because the lookups by name expect a single answer.
        for (const EffectParam& q : out.params)
            if (q.name == p.name)
                return fail("parameter '" + p.name + "' declared twice");
        if (!advance())
            return false;
        if (isPunct('=')) {
            if (!advance() || !initializer(p))
                return false;
        } else if (p.type == EffectParamType::Matrix) {
            // A matrix without an initial value gets ones at indices 0, 5, 10 and 15, the diagonal
            // of the 4 by 4 layout.
            for (int i = 0; i < 4; ++i)
                p.values[i * 5] = 1.0f;
        }
        if (!expect(';'))
            return false;
        // Added at the end and only when complete, so the parameter indices already stored in
        // earlier assignments stay valid.
        out.params.push_back(std::move(p));
        return true;
    }

    // The sign is a separate token, so a blank between it and the digits is allowed. integer tells
    // how the number was written: -3 sets it, -3.0 does not.
    bool signedNumber(double& v, bool& integer)
    {
        bool negative = false;
        if (isPunct('-')) {
            negative = true;
            if (!advance())
                return false;
        }
        if (tok_.type != T::Number)
            return fail("expected a number");
        v = negative ? -tok_.number : tok_.number;
        integer = tok_.isInteger;
        return advance();
    }

    bool initializer(EffectParam& p)
    {
        // Number of values to read: 16 for a matrix, in row order, 4 for a vector and 1 for a
        // scalar. Exactly that many are required, separated by commas.
        size_t count = p.type == EffectParamType::Matrix ? 16 : p.type == EffectParamType::Vector ? 4 : 1;
        if (p.type == EffectParamType::Texture)
            return fail("a texture parameter takes no initial value");
        bool braces = isPunct('{');
        if (braces && !advance())
            return false;
        for (size_t i = 0; i < count; ++i) {
            double v = 0;
            bool integer = false;
            if (i > 0 && !expect(','))
                return false;
            if (!signedNumber(v, integer))
                return false;
            if (p.type == EffectParamType::Dword) {
                // The range joins those of signed and unsigned 32-bit integers, so a file may
                // write the same bits as -1 or as 0xFFFFFFFF.
                if (!integer || v < -2147483648.0 || v > 4294967295.0)
                    return fail("a dword takes an integer");
                // A negative value goes through int32_t because converting a negative double
                // straight to an unsigned type is undefined. -1 thus becomes 0xFFFFFFFF.
                p.dword = v < 0 ? DWORD(int32_t(v)) : DWORD(v);
            }
            p.values[i] = float(v);
            // A vector or matrix without braces is refused here, after its first number. For a
            // scalar the braces are optional, so both 1.0 and {1.0} are accepted.
            if (count > 1 && !braces)
                return fail("expected '{'");
        }
        return !braces || expect('}');
    }

    // Reads the technique with all its passes. Both the technique name and the pass names may be
    // left out, and the body may hold no pass at all. A technique without a name keeps an empty
    // one.
    bool technique(EffectDesc& out)
    {
        EffectTechnique t;
        if (!advance())
            return false;
        if (tok_.type == T::Ident) {
            t.name = std::string(tok_.text);
            if (!advance())
                return false;
        }
        if (!expect('{'))
            return false;
        while (!isPunct('}')) {
            // The end of input also ends up here, since it is not an identifier, so a missing
            // brace cannot keep the loop running.
            if (tok_.type != T::Ident || lower(tok_.text) != "pass")
                return fail("expected 'pass'");
            EffectPass p;
            if (!advance())
                return false;
            if (tok_.type == T::Ident) {
                p.name = std::string(tok_.text);
                if (!advance())
                    return false;
            }
            if (!expect('{'))
                return false;
            while (!isPunct('}')) {
                // assignment would refuse the end of input too, but with a message about a missing
                // state name; this one points at the real cause.
                if (tok_.type == T::End)
                    return fail("unclosed pass");
                if (!assignment(out, p))
                    return false;
            }
            if (!advance())
                return false;
            t.passes.push_back(std::move(p));
        }
        if (!advance())
            return false;
        out.techniques.push_back(std::move(t));
        return true;
    }

    bool assignment(const EffectDesc& desc, EffectPass& pass)
    {
        if (tok_.type != T::Ident)
            return fail("expected a state name");
        std::string name = lower(tok_.text);
        // Keeps the file's own spelling for messages, because advance replaces the token.
        std::string shown(tok_.text);
        if (!advance())
            return false;
        bool indexed = false;
        DWORD index = 0;
        if (isPunct('[')) {
            if (!advance())
                return false;
            // The limit is checked while the index is still a double, so a huge number cannot wrap
            // round to a small one in the conversion. A negative index fails as well, since the
            // minus sign is not a Number token.
            if (tok_.type != T::Number || !tok_.isInteger || tok_.number >= kStages)
                return fail("bad index for '" + shown + "'");
            index = DWORD(tok_.number);
            indexed = true;
            if (!advance() || !expect(']'))
                return false;
        }
        if (!expect('='))
            return false;

        StateAssignment a;
        // These two defaults are the ones vertexshader uses: it accepts a dword parameter or a
        // literal. The other branches replace them where they differ.
        Values values = Values::Number;
        EffectParamType paramType = EffectParamType::Dword;
        if (name == "vertexshader") {
            a.kind = StateKind::VertexShader;
        } else if (name == "texture") {
            a.kind = StateKind::Texture;
            a.stage = index;
            paramType = EffectParamType::Texture;
        } else if (name == "texturetransform") {
            a.kind = StateKind::Transform;
            // The texture matrices have consecutive state numbers, so texturetransform[2] becomes
            // D3DTS_TEXTURE0 + 2 = 18.
            a.state = D3DTS_TEXTURE0 + index;
            paramType = EffectParamType::Matrix;
        } else if (name == "worldtransform" || name == "viewtransform" || name == "projectiontransform") {
            a.kind = StateKind::Transform;
            // The first letter is enough to tell the three names apart. World matrices start at
            // state 256, so worldtransform[2] becomes 258.
            a.state = name[0] == 'w' ? 256 + index : name[0] == 'v' ? DWORD(D3DTS_VIEW) : DWORD(D3DTS_PROJECTION);
            paramType = EffectParamType::Matrix;
        } else {
            const StateName* found = nullptr;
            for (const StateName& s : kStageStates)
                if (name == s.name) {
                    found = &s;
                    a.kind = StateKind::StageState;
                    a.stage = index;
                }
            if (!found) {
                for (const StateName& s : kRenderStates)
                    if (name == s.name)
                        found = &s;
                // Reported apart from an unknown name, so that the message for a render state with
                // an index points at the index.
                if (found && indexed)
                    return fail("'" + shown + "' takes no index");
            }
            if (!found)
                return fail("unknown state '" + shown + "'");
            a.state = found->state;
            values = found->values;
            // Tells a state whose DWORD carries float bits from one that carries an integer. The
            // parameter type follows from it, because apply converts by the type of the parameter.
            a.floatState = values == Values::Float;
            paramType = a.floatState ? EffectParamType::Float : EffectParamType::Dword;
        }

        if (isPunct('<')) {
            if (!advance())
                return false;
            if (tok_.type != T::Ident)
                return fail("expected a parameter name");
            // The comparison is exact, unlike that of state names. Names are unique, so at most
            // one index is stored although the loop runs on; without a match param stays negative
            // and the next check reports it.
            for (size_t i = 0; i < desc.params.size(); ++i)
                if (desc.params[i].name == tok_.text)
                    a.param = int(i);
            if (a.param < 0)
                return fail("no parameter '" + std::string(tok_.text) + "'");
            // Types are settled here, once, so apply can read the matching storage of the
            // parameter without a check of its own.
            EffectParamType t = desc.params[size_t(a.param)].type;
            if (t != paramType)
                return fail("parameter '" + std::string(tok_.text) + "' has the wrong type for '" + shown + "'");
            if (!advance() || !expect('>'))
                return false;
        } else if (a.kind == StateKind::Texture || a.kind == StateKind::Transform) {
            // There is no way to write a texture or a matrix in place, and apply relies on a valid
            // parameter index for both kinds.
            return fail("'" + shown + "' takes a <parameter>");
        } else if (!literal(a.kind == StateKind::VertexShader ? Values::Number : values,
                            a.kind == StateKind::VertexShader, a.value)) {
            return false;
        }
        // For a parameter the index is stored, not the value; this is how later changes to the
        // parameter reach the device.
        pass.states.push_back(a);
        return expect(';');
    }

    // term ('|' term)*: names of the state's table, numbers, or for the vertex
    // shader the flexible vertex format names.
    bool literal(Values values, bool fvf, DWORD& out)
    {
        // Terms are ORed in one after another, so the result has to start from zero.
        out = 0;
        auto [names, count] = namesFor(values);
        for (int term = 0;; ++term) {
            if (tok_.type == T::Ident) {
                std::string word = lower(tok_.text);
                bool found = false;
                // Leaves found as it is when nothing matches, so a second search can follow the
                // first. Each match adds its bits to those of the earlier terms.
                auto search = [&](const Named* t, size_t n) {
                    for (size_t i = 0; i < n && !found; ++i)
                        if (word == t[i].name) {
                            out |= t[i].value;
                            found = true;
                        }
                };
                // A vertex format has its own names. They replace the state's table, and true and
                // false are not tried for it.
                if (fvf)
                    search(kFvf, std::size(kFvf));
                else {
                    search(names, count);
                    // Lets an on or off word stand where the state's own table has no such entry.
                    // For Bool this would repeat the search just made.
                    if (!found && values != Values::Bool)
                        search(kBool, std::size(kBool));
                }
                if (!found)
                    return fail("unknown value '" + std::string(tok_.text) + "'");
                if (!advance())
                    return false;
            } else {
                double v = 0;
                bool integer = false;
                if (!signedNumber(v, integer))
                    return false;
                if (values == Values::Float) {
                    // The device takes these states as a DWORD holding the bits of a float, so 0.5
                    // is stored as 0x3F000000. The copy keeps the bits, where a cast would round
                    // the value to 0.
                    float f = float(v);
                    DWORD bits;
                    std::memcpy(&bits, &f, 4);
                    // ORing the bits of two floats gives no useful number, so a numeric term after
                    // the first is an error for a float state.
                    if (term > 0)
                        return fail("a float value cannot be combined");
                    out = bits;
                } else {
                    if (!integer || v < -2147483648.0 || v > 4294967295.0)
                        return fail("expected an integer");
                    // Same conversion as for a dword parameter: -1 goes through int32_t and
                    // becomes 0xFFFFFFFF.
                    out |= v < 0 ? DWORD(int32_t(v)) : DWORD(v);
                }
            }
            // Without a further bar the value is complete. The semicolon is left for assignment to
            // check.
            if (!isPunct('|'))
                return true;
            if (!advance())
                return false;
        }
    }

    Lexer lex_;
    Token tok_;
    // Empty until something fails, which is how fail knows whether a message is already there.
    std::string error_;
};

} // namespace

// Entry point for D3DXCreateEffect. The text needs no terminating zero, as length alone bounds it.
// The names in out are copies, so the buffer may be freed afterwards.
HRESULT ParseEffect(const char* text, size_t length, EffectDesc& out, std::string& errors)
{
    // Clears what an earlier call may have left, because the parser appends to the lists and would
    // otherwise mix two effects.
    out = EffectDesc{};
    errors.clear();
    if (!text)
        return D3DXERR_INVALIDDATA;
    HRESULT hr = Parser(std::string_view(text, length)).run(out, errors);
    // The parser fills out as it goes, so an error in the third technique would leave the first
    // two behind. Emptying it means that a failed call gives no partial effect.
    if (FAILED(hr))
        out = EffectDesc{};
    return hr;
}

} // namespace d3dx8
