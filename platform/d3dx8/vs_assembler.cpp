// vs.1.1 assembler: a small preprocessor (#define, #undef, #line, line
// continuation), comments, then one instruction per line encoded as the
// Direct3D shader tokens. Whether a device can run the program is left to
// CreateVertexShader.
#include "platform/d3dx8/vs_assembler.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "platform/d3dx8/d3dx8errors.h"

namespace d3dx8 {
namespace {

// Register types of the token encoding.
enum RegType : DWORD { Temp = 0, Input = 1, Const = 2, Addr = 3, RastOut = 4, AttrOut = 5, TexCrdOut = 6 };

// Bit 31 marks a register or parameter token and tells it apart from an instruction token.
constexpr DWORD kParamBit = 0x80000000u;
constexpr DWORD kRelative = 1u << 13;
constexpr DWORD kNegate = 1u << 24;
// Highest constant number a source operand may name; def has the lower bound of 127.
constexpr DWORD kMaxConst = 255;

// An instruction with a destination takes sources + 1 operands; -1 stands for no operands at all,
// not even a destination.
struct Opcode {
    const char* name;
    DWORD code;
    int sources;
};

// Matched by full name, so the order of entries does not matter. def and dcl are missing because
// instruction() handles them before it searches here.
constexpr Opcode kOpcodes[] = {
    {"nop", 0, -1},  {"mov", 1, 1},   {"add", 2, 2},   {"sub", 3, 2},   {"mad", 4, 3},   {"mul", 5, 2},
    {"rcp", 6, 1},   {"rsq", 7, 1},   {"dp3", 8, 2},   {"dp4", 9, 2},   {"min", 10, 2},  {"max", 11, 2},
    {"slt", 12, 2},  {"sge", 13, 2},  {"exp", 14, 1},  {"log", 15, 1},  {"lit", 16, 1},  {"dst", 17, 2},
    {"frc", 19, 1},  {"m4x4", 20, 2}, {"m4x3", 21, 2}, {"m3x4", 22, 2}, {"m3x3", 23, 2}, {"m3x2", 24, 2},
    {"expp", 78, 1}, {"logp", 79, 1},
};
constexpr DWORD kDcl = 31, kDef = 81;

// The position in this array is the usage number written to the dcl token, so entries must not be
// reordered: normal is 3, texcoord is 5, color is 10.
constexpr const char* kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
                                   "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample"};

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string lower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Returns a view into the caller's characters, so the string behind s must outlive the result.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Digits count as well, so code that needs a name to begin with a letter has to test that itself.
bool isIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A logical line after joining and macro expansion; number is the first source line it came from,
// for error messages.
struct Line {
    int number;
    std::string text;
};

// Holds the state of one assembly. The parsing methods return false after recording a message
// through fail(), and append to tokens_ and constants_ as they go. Partial output after an error
// stays inside the object, and run() moves the results out, so an object serves for one run.
class Assembler {
public:
    HRESULT run(const char* text, size_t length, AssembledShader& out, std::string& errors)
    {
        std::vector<Line> lines;
        if (!preprocess(std::string_view(text, length), lines)) {
            errors = error_;
            return D3DXERR_INVALIDDATA;
        }
        bool haveVersion = false;
        for (const Line& l : lines) {
            line_ = l.number;
            std::string_view s = trim(l.text);
            if (s.empty())
                continue;
            bool ok;
            // The first line that is not blank must be the version; the lines after it are
            // instructions.
            if (!haveVersion) {
                ok = version(s);
                haveVersion = ok;
            } else {
                ok = instruction(s);
            }
            if (!ok) {
                errors = error_;
                return D3DXERR_INVALIDDATA;
            }
        }
        if (!haveVersion) {
            errors = "line 1: missing vs.1.1 version";
            return D3DXERR_INVALIDDATA;
        }
        // The end token that closes a Direct3D shader.
        tokens_.push_back(0x0000FFFF);
        out.tokens = std::move(tokens_);
        out.constants = std::move(constants_);
        return S_OK;
    }

private:
    // Keeps the first message, so an outer method can add a more general failure without hiding
    // the precise cause. It returns false so that callers can report and leave in one statement.
    bool fail(const std::string& why)
    {
        if (error_.empty())
            error_ = "line " + std::to_string(line_) + ": " + why;
        return false;
    }

    // ---- preprocessing -------------------------------------------------

    bool preprocess(std::string_view src, std::vector<Line>& out)
    {
        // Lines are expanded as they are read, so a macro works from its #define onwards and not
        // on earlier lines.
        std::map<std::string, std::string> macros;
        std::string pending;
        int number = 1, startNumber = 1;
        bool inBlockComment = false;
        size_t i = 0;
        // The inclusive bound gives a text ending in a newline one more, empty pass, which
        // finishes a line that was continued just before that newline.
        while (i <= src.size()) {
            size_t end = src.find('\n', i);
            if (end == std::string_view::npos)
                end = src.size();
            std::string_view raw = src.substr(i, end - i);
            // Must come before the backslash test, or a continuation in a file with CRLF line ends
            // would not be seen.
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            if (pending.empty())
                startNumber = number;
            ++number;
            i = end + 1;
            if (!raw.empty() && raw.back() == '\\') {
                pending.append(raw.substr(0, raw.size() - 1));
                pending.push_back(' ');
                continue;
            }
            pending.append(raw);
            line_ = startNumber;
            // Done after joining, so a // comment also swallows the lines continued from it, and
            // before the test for #, so directives inside comments are ignored and macro values
            // contain no comments.
            std::string text = stripComments(pending, inBlockComment);
            pending.clear();
            std::string_view t = trim(text);
            if (!t.empty() && t.front() == '#') {
                // A directive adds no line to out; the numbering stays right because each stored
                // line carries its own number.
                if (!directive(t.substr(1), macros))
                    return false;
                continue;
            }
            std::string expanded;
            if (!expand(text, macros, expanded))
                return false;
            out.push_back({startNumber, std::move(expanded)});
        }
        if (inBlockComment)
            return fail("unterminated comment");
        return true;
    }

    // Cuts ; and // comments to the end of the line and removes block comments. inBlock is carried
    // from one line to the next by the caller.
    static std::string stripComments(const std::string& s, bool& inBlock)
    {
        std::string r;
        for (size_t k = 0; k < s.size(); ++k) {
            if (inBlock) {
                if (s[k] == '*' && k + 1 < s.size() && s[k + 1] == '/') {
                    inBlock = false;
                    ++k;
                }
                continue;
            }
            if (s[k] == ';' || (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '/'))
                break;
            if (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '*') {
                inBlock = true;
                ++k;
                r.push_back(' ');
                continue;
            }
            r.push_back(s[k]);
        }
        return r;
    }

    // Gets the text after the #. #line is accepted without effect, so messages keep counting lines
    // of the given text; names other than line, define and undef are errors.
    bool directive(std::string_view d, std::map<std::string, std::string>& macros)
    {
        d = trim(d);
        size_t k = 0;
        while (k < d.size() && isIdent(d[k]))
            ++k;
        std::string name(d.substr(0, k));
        std::string_view rest = trim(d.substr(k));
        if (name == "line")
            return true;
        if (name == "define" || name == "undef") {
            size_t m = 0;
            while (m < rest.size() && isIdent(rest[m]))
                ++m;
            if (m == 0 || std::isdigit(static_cast<unsigned char>(rest[0])))
                return fail("bad macro name");
            // Just a parenthesis touching the name is refused; after a space it is part of the
            // value.
            if (m < rest.size() && rest[m] == '(')
                return fail("function-like macros are not supported");
            std::string macro(rest.substr(0, m));
            // A later #define replaces the earlier value. Without a value the macro is empty and
            // its name vanishes on expansion.
            if (name == "define")
                macros[macro] = std::string(trim(rest.substr(m)));
            else
                macros.erase(macro);
            return true;
        }
        return fail("unsupported directive #" + name);
    }

    // Replaces whole names until a pass changes nothing. With POS defined as v0, POS.xyz becomes
    // v0.xyz, since the dot ends the name, while POS2 is left alone.
    bool expand(const std::string& text, const std::map<std::string, std::string>& macros, std::string& out)
    {
        out = text;
        if (macros.empty())
            return true;
        // Repeated passes expand macros that name macros; a cycle ends in an error.
        for (int pass = 0; pass < 32; ++pass) {
            // The last of the 32 passes must find nothing to replace, so chains of up to 31
            // replacements succeed. A macro that names itself changes in each pass and fails.
            std::string next;
            bool changed = false;
            for (size_t k = 0; k < out.size();) {
                if (isIdent(out[k]) && (k == 0 || !isIdent(out[k - 1]))) {
                    size_t e = k;
                    while (e < out.size() && isIdent(out[e]))
                        ++e;
                    auto it = macros.find(out.substr(k, e - k));
                    if (it != macros.end()) {
                        next += it->second;
                        changed = true;
                    } else {
                        next.append(out, k, e - k);
                    }
                    k = e;
                } else {
                    next.push_back(out[k++]);
                }
            }
            out = std::move(next);
            if (!changed)
                return true;
            // Bounds memory as well as passes: a macro naming itself twice would double the text
            // with each pass.
            if (out.size() > 65536)
                break;
        }
        return fail("macro expansion does not end");
    }

    // ---- statements ----------------------------------------------------

    bool version(std::string_view s)
    {
        // Case does not matter. The low two bytes of the token hold the major and minor version.
        std::string v = lower(s);
        if (v == "vs.1.1" || v == "vs_1_1")
            tokens_.push_back(0xFFFE0101);
        else if (v == "vs.1.0" || v == "vs_1_0")
            tokens_.push_back(0xFFFE0100);
        else
            return fail("expected vs.1.1, found '" + std::string(s) + "'");
        return true;
    }

    // Keeps empty pieces, so that r0,,c1 yields three operands and the caller can report the gap.
    // The step at k == s.size() adds the last operand, which has no comma after it.
    static std::vector<std::string_view> splitOperands(std::string_view s)
    {
        std::vector<std::string_view> r;
        size_t start = 0;
        for (size_t k = 0; k <= s.size(); ++k)
            if (k == s.size() || s[k] == ',') {
                r.push_back(trim(s.substr(start, k - start)));
                start = k + 1;
            }
        return r;
    }

    // Expects a trimmed, non-empty line, since it reads s.front() at once. The tokens follow in
    // the order opcode, destination, sources.
    bool instruction(std::string_view s)
    {
        if (s.front() == '+')
            return fail("co-issue is not available in vertex shaders");
        if (s.front() == '(')
            return fail("predicates are not available in vs.1.1");
        size_t k = 0;
        // Dots and underscores belong to the name, so dcl_texcoord0 is taken as one word.
        while (k < s.size() && (isIdent(s[k]) || s[k] == '.'))
            ++k;
        std::string op = lower(s.substr(0, k));
        std::string_view rest = trim(s.substr(k));
        std::vector<std::string_view> operands;
        if (!rest.empty())
            operands = splitOperands(rest);
        for (std::string_view o : operands)
            if (o.empty())
                return fail("empty operand");

        if (op == "def")
            return def(operands);
        if (op.rfind("dcl_", 0) == 0)
            return dcl(op.substr(4), operands);
        for (const Opcode& c : kOpcodes) {
            if (op != c.name)
                continue;
            // nop wants 0 operands, mov 2 and mad 4, the destination included.
            int wanted = c.sources < 0 ? 0 : c.sources + 1;
            if (int(operands.size()) != wanted)
                return fail(std::string(c.name) + " takes " + std::to_string(wanted) + " operands");
            tokens_.push_back(c.code);
            if (wanted == 0)
                return true;
            DWORD dest = 0;
            // Code 1 is mov, the one instruction that may write a0.
            if (!destination(operands[0], c.code == 1, dest))
                return false;
            tokens_.push_back(dest);
            for (int n = 1; n < wanted; ++n) {
                DWORD src = 0;
                if (!source(operands[size_t(n)], src))
                    return false;
                tokens_.push_back(src);
            }
            return true;
        }
        return fail("unknown instruction '" + op + "'");
    }

    // Records the constant twice: as a def instruction in tokens_, and in constants_ as a header
    // followed by its four values.
    bool def(const std::vector<std::string_view>& operands)
    {
        if (operands.size() != 5)
            return fail("def takes a register and four values");
        Reg r;
        // If reg() itself failed, its own message stands, because fail() keeps the first.
        if (!reg(operands[0], r) || r.type != Const || r.relative || r.hasSuffix)
            return fail("def needs a constant register");
        tokens_.push_back(kDef);
        // Full write mask on a constant register; c5 gives 0xA00F0005.
        tokens_.push_back(kParamBit | DWORD(Const) << 28 | 0xFu << 16 | r.number);
        if (r.number > 127)
            return fail("def beyond c127");
        // Laid out like a D3DVSD_CONST token for a single register: c5 gives 0x82000005.
        constants_.push_back(DWORD(4) << 29 | DWORD(1) << 25 | r.number);
        for (size_t n = 1; n < 5; ++n) {
            std::string_view v = operands[n];
            // std::from_chars accepts neither a trailing f nor a leading plus, so both are taken
            // off: 1.0f is read as 1.0.
            if (!v.empty() && (v.back() == 'f' || v.back() == 'F'))
                v.remove_suffix(1);
            if (!v.empty() && v.front() == '+')
                v.remove_prefix(1);
            float f = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
            // The end pointer must reach the end of the operand, or 1.0x would pass as 1.0.
            if (ec != std::errc() || p != v.data() + v.size())
                return fail("bad number '" + std::string(operands[n]) + "'");
            DWORD bits;
            // Copies the float's bit pattern, not its rounded value: 1.0 becomes 0x3F800000.
            std::memcpy(&bits, &f, 4);
            tokens_.push_back(bits);
            constants_.push_back(bits);
        }
        return true;
    }

    // usageText is already in lower case and without dcl_. Trailing digits are the usage index, 0
    // if there are none: texcoord1 splits into texcoord and 1.
    bool dcl(const std::string& usageText, const std::vector<std::string_view>& operands)
    {
        size_t digits = usageText.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(usageText[digits - 1])))
            --digits;
        std::string name = usageText.substr(0, digits);
        DWORD index = 0;
        if (digits < usageText.size()) {
            // At most two digits are let through, so std::stoul cannot go out of range.
            if (usageText.size() - digits > 2)
                return fail("bad usage index");
            index = DWORD(std::stoul(usageText.substr(digits)));
            if (index > 15)
                return fail("usage index beyond 15");
        }
        // A value no array position can have, marking the name as not found.
        DWORD usage = ~0u;
        for (DWORD u = 0; u < std::size(kUsages); ++u)
            if (name == kUsages[u])
                usage = u;
        if (usage == ~0u)
            return fail("unknown usage '" + name + "'");
        if (operands.size() != 1)
            return fail("dcl takes one register");
        Reg r;
        if (!reg(operands[0], r))
            return false;
        if (r.type != Input || r.relative || r.negate)
            return fail("dcl needs an input register");
        DWORD mask;
        if (!writeMask(r, mask))
            return false;
        tokens_.push_back(kDcl);
        // The usage goes in the low bits and the index from bit 16: texcoord1 gives 0x80010005.
        tokens_.push_back(kParamBit | index << 16 | usage);
        // The register itself, as a destination: v3 without a mask gives 0x900F0003.
        tokens_.push_back(kParamBit | DWORD(Input) << 28 | mask << 16 | r.number);
        return true;
    }

    // ---- operands ------------------------------------------------------

    struct Reg {
        RegType type = Temp;
        // For RastOut this tells the outputs apart: 0 is oPos, 1 is oFog and 2 is oPts.
        DWORD number = 0;
        bool relative = false;
        bool negate = false;
        // Kept apart from suffix, so that a dot with nothing after it can be refused while a
        // missing dot means all components.
        bool hasSuffix = false;
        std::string suffix; // the letters after the dot
    };

    // Splits an operand into sign, name, bracketed index and suffix, and checks that the register
    // exists. r must arrive freshly constructed, because just the parts found are set. Which
    // signs, indices and suffixes are allowed is left to the callers.
    bool reg(std::string_view s, Reg& r)
    {
        if (!s.empty() && s.front() == '-') {
            r.negate = true;
            s = trim(s.substr(1));
        }
        std::string_view body = s, suffix;
        size_t bracket = s.find('[');
        size_t closing = s.find(']');
        std::string_view index;
        if (bracket != std::string_view::npos) {
            if (closing == std::string_view::npos || closing < bracket)
                return fail("unclosed [");
            // With brackets, the suffix is looked for after the closing one, because the dot in
            // a0.x belongs to the index.
            index = s.substr(bracket + 1, closing - bracket - 1);
            body = s.substr(0, bracket);
            std::string_view after = s.substr(closing + 1);
            if (!after.empty()) {
                if (after.front() != '.')
                    return fail("unexpected '" + std::string(after) + "'");
                suffix = after.substr(1);
                r.hasSuffix = true;
            }
        } else {
            size_t dot = s.find('.');
            if (dot != std::string_view::npos) {
                body = s.substr(0, dot);
                suffix = s.substr(dot + 1);
                r.hasSuffix = true;
            }
        }
        body = trim(body);
        if (body.find('_') != std::string_view::npos)
            return fail("register modifiers are not available in vertex shaders");
        if (suffix.find('_') != std::string_view::npos)
            return fail("register modifiers are not available in vertex shaders");
        r.suffix = lower(suffix);
        std::string b = lower(body);
        std::string_view digits;
        // Matches a prefix followed by digits up to the end of the name. digits is a view into b,
        // so b must not change before the number is read below.
        auto numbered = [&](std::string_view prefix, RegType type) {
            if (b.size() > prefix.size() && b.compare(0, prefix.size(), prefix) == 0 &&
                b.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
                r.type = type;
                digits = std::string_view(b).substr(prefix.size());
                return true;
            }
            return false;
        };
        DWORD limit = 0;
        if (b == "opos") {
            r.type = RastOut;
        } else if (b == "ofog") {
            r.type = RastOut;
            r.number = 1;
        } else if (b == "opts") {
            r.type = RastOut;
            r.number = 2;
        } else if (b == "a0") {
            r.type = Addr;
        } else if (b == "c" && !index.empty()) {
            r.type = Const;
        } else if (numbered("od", AttrOut)) {
            limit = 1;
        } else if (numbered("ot", TexCrdOut)) {
            limit = 7;
        } else if (numbered("r", Temp)) {
            limit = 11;
        } else if (numbered("v", Input)) {
            limit = 15;
        } else if (numbered("c", Const)) {
            limit = kMaxConst;
        } else {
            return fail("unknown register '" + std::string(body) + "'");
        }
        if (!digits.empty()) {
            // Four digits at most keep std::stoul in range; the limit test then refuses, say, r12
            // or v16.
            if (digits.size() > 4)
                return fail("register number too large");
            r.number = DWORD(std::stoul(std::string(digits)));
            if (r.number > limit)
                return fail("register '" + std::string(body) + "' does not exist in vs.1.1");
        }
        if (bracket != std::string_view::npos) {
            if (r.type != Const)
                return fail("only constant registers take an index");
            if (!indexExpression(index, r))
                return false;
        }
        return true;
    }

    // "a0.x + 2", "2 + 10 + 12", "a0.x" and the like; a0 may appear once.
    bool indexExpression(std::string_view e, Reg& r)
    {
        // Starts from the number before the bracket, so c4[2 + 10] names c16 and c[a0.x + 2] is
        // relative with offset 2.
        long total = long(r.number);
        int sign = 1;
        // Terms and operators must alternate. A sign is accepted after a term only, so an index
        // cannot begin with one.
        bool expectTerm = true;
        size_t k = 0;
        while (k < e.size()) {
            char c = e[k];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++k;
            } else if (!expectTerm && (c == '+' || c == '-')) {
                sign = c == '+' ? 1 : -1;
                expectTerm = true;
                ++k;
            } else if (expectTerm && std::isdigit(static_cast<unsigned char>(c))) {
                size_t s = k;
                while (k < e.size() && std::isdigit(static_cast<unsigned char>(e[k])))
                    ++k;
                if (k - s > 4)
                    return fail("index too large");
                total += sign * std::stol(std::string(e.substr(s, k - s)));
                expectTerm = false;
            } else if (expectTerm && (c == 'a' || c == 'A')) {
                size_t s = k;
                while (k < e.size() && (isIdent(e[k]) || e[k] == '.'))
                    ++k;
                if (lower(e.substr(s, k - s)) != "a0.x")
                    return fail("only a0.x can address constants in vs.1.1");
                // There is one relative bit and no way to encode a subtracted or doubled address
                // register.
                if (r.relative || sign < 0)
                    return fail("bad relative address");
                r.relative = true;
                expectTerm = false;
            } else {
                return fail("bad index expression");
            }
        }
        // Catches an index of blanks and one that ends in an operator.
        if (expectTerm)
            return fail("bad index expression");
        // Tested on the final sum, so 300 - 100 is fine as 200. With a0.x this covers the fixed
        // offset; the register's value is not known here.
        if (total < 0 || total > long(kMaxConst))
            return fail("constant index out of range");
        r.number = DWORD(total);
        return true;
    }

    // Knows lower case only, which reg() provides by lowering the suffix.
    static int component(char c)
    {
        switch (c) {
        case 'x':
        case 'r': return 0;
        case 'y':
        case 'g': return 1;
        case 'z':
        case 'b': return 2;
        case 'w':
        case 'a': return 3;
        default: return -1;
        }
    }

    // Sets one bit per component, x being bit 0: .xz gives 5. No suffix means all four.
    bool writeMask(const Reg& r, DWORD& mask)
    {
        if (!r.hasSuffix) {
            mask = 0xF;
            return true;
        }
        mask = 0;
        int last = -1;
        for (char c : r.suffix) {
            int comp = component(c);
            // Letters must come in rising order without repeats, so .zx and .xx are refused. Since
            // last starts at -1, the -1 of an unknown letter fails here too, before it could reach
            // the shift.
            if (comp <= last)
                return fail("bad write mask '." + r.suffix + "'");
            mask |= 1u << comp;
            last = comp;
        }
        if (!mask)
            return fail("empty write mask");
        return true;
    }

    // Encodes a written register: r1.xy gives 0x80030001.
    bool destination(std::string_view s, bool isMov, DWORD& out)
    {
        Reg r;
        if (!reg(s, r))
            return false;
        if (r.negate || r.relative)
            return fail("a destination takes no negation or index");
        if (r.type == Input || r.type == Const)
            return fail("input and constant registers cannot be written");
        DWORD mask;
        if (!writeMask(r, mask))
            return false;
        // A mask of 1 means the .x has to be written out; a0 alone has mask 15 and is refused.
        if (r.type == Addr && (!isMov || mask != 1))
            return fail("a0 is written by mov a0.x only");
        out = kParamBit | DWORD(r.type) << 28 | mask << 16 | r.number;
        return true;
    }

    // Encodes a read register. Unlike a write mask, its letters may repeat and come in any order.
    bool source(std::string_view s, DWORD& out)
    {
        Reg r;
        if (!reg(s, r))
            return false;
        if (r.type == RastOut || r.type == AttrOut || r.type == TexCrdOut)
            return fail("output registers cannot be read");
        if (r.type == Addr)
            return fail("a0 is read through a constant index only");
        // The identity swizzle: two bits per component from the lowest up, 0, 1, 2, 3 for x, y, z,
        // w.
        DWORD swizzle = 0xE4;
        if (r.hasSuffix) {
            if (r.suffix.empty() || r.suffix.size() > 4)
                return fail("bad swizzle");
            swizzle = 0;
            int comp = 0;
            // A short swizzle repeats its last letter, because comp keeps its value: .xy is read
            // as .xyyy and gives 0x54.
            for (size_t i = 0; i < 4; ++i) {
                if (i < r.suffix.size()) {
                    comp = component(r.suffix[i]);
                    if (comp < 0)
                        return fail("bad swizzle '." + r.suffix + "'");
                }
                swizzle |= DWORD(comp) << (2 * i);
            }
        }
        // For example, -c[a0.x + 2] gives 0xA1E42002.
        out = kParamBit | DWORD(r.type) << 28 | swizzle << 16 | r.number | (r.relative ? kRelative : 0) |
              (r.negate ? kNegate : 0);
        return true;
    }

    std::vector<DWORD> tokens_;
    // Five entries per def: the header and four values as float bits.
    std::vector<DWORD> constants_;
    // Empty as long as nothing has failed; fail() relies on that to keep the first message.
    std::string error_;
    // Source line that fail() puts in its message; both preprocess() and run() set it before
    // parsing a line.
    int line_ = 1;
};

} // namespace

// Both outputs are cleared first, so a failed call leaves an empty shader and no stale message. A
// null text fails without a message. Each call uses a new Assembler, so nothing carries over.
HRESULT AssembleVertexShader(const char* text, size_t length, AssembledShader& out, std::string& errors)
{
    out = AssembledShader{};
    errors.clear();
    if (!text)
        return D3DXERR_INVALIDDATA;
    return Assembler().run(text, length, out, errors);
}

} // namespace d3dx8
