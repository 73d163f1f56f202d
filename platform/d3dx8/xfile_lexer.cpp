// X-file header, MSZIP inflation (zlib) and the text and binary lexers.
// Every read is checked against the end of the buffer; a token stream is only
// returned whole.
#include "platform/d3dx8/xfile_lexer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <zlib.h>

namespace d3dx8::xfile {
namespace {

// Turns the raw bytes of an X file into one token stream, whichever form the file takes.
// ReadHeader settles the form, Inflate rebuilds the body of a compressed file, and LexText or
// LexBinary then appends tokens to a TokenStream. Both lexers build text and number tokens through
// addText and addNumber, so a name or number looks the same to the grammar wherever it came from.
// No state survives between calls. Malformed input makes a function return false, and its output
// may by then be partly filled.
uint32_t u32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// The decompressed body never needs more than this; it bounds what a forged
// size field can make us allocate.
constexpr size_t kMaxBody = size_t(256) << 20;

void addText(TokenStream& out, Tok type, const char* s, size_t n)
{
    Token t{type};
    // The offset is taken before the append. An offset is stored rather than a pointer because
    // text may move in memory as it grows.
    t.textOffset = uint32_t(out.text.size());
    t.textLength = uint32_t(n);
    out.text.append(s, n);
    out.tokens.push_back(t);
}

void addNumber(TokenStream& out, double v)
{
    Token t{Tok::Number};
    t.number = v;
    out.tokens.push_back(t);
}

bool isIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// A hyphen counts inside a name but not at its start, so "Arm-2" is one name while "-2" goes to
// the number branch.
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '-'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

bool ReadHeader(const unsigned char* data, size_t size, Header& header)
{
    // The size test comes before any comparison, so the fixed offsets up to byte 15 need no
    // further checks.
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0)
        return false;
    if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0)
        return false;
    const unsigned char* format = data + 8;
    if (std::memcmp(format, "txt ", 4) == 0)
        header = {false, false, false};
    else if (std::memcmp(format, "bin ", 4) == 0)
        header = {true, false, false};
    else if (std::memcmp(format, "tzip", 4) == 0)
        header = {false, true, false};
    else if (std::memcmp(format, "bzip", 4) == 0)
        header = {true, true, false};
    else
        return false;
    // The branches above have just set doubles to false, so only the 64-bit case needs an
    // assignment. If the float size is neither value, header has already been overwritten, so its
    // fields mean something only after a true result.
    if (std::memcmp(data + 12, "0064", 4) == 0)
        header.doubles = true;
    else if (std::memcmp(data + 12, "0032", 4) != 0)
        return false;
    return true;
}

bool Inflate(const unsigned char* data, size_t size, std::vector<unsigned char>& body)
{
    // A DWORD with the size of the whole uncompressed file (header included),
    // then blocks: WORD uncompressed size, WORD compressed size, "CK", deflate.
    if (size < 4)
        return false;
    uint32_t total = u32(data);
    // The lower bound keeps the subtraction of the 16 header bytes from wrapping round to a huge
    // size.
    if (total < 16 || total - 16 > kMaxBody)
        return false;
    size_t expected = total - 16;
    body.clear();
    // The declared size is only trusted as far as the blocks bear it out.
    body.reserve(std::min(expected, size * 64));
    size_t pos = 4;
    while (pos < size) {
        if (size - pos < 4)
            return false;
        size_t outSize = u16(data + pos);
        size_t inSize = u16(data + pos + 2);
        pos += 4;
        if (inSize < 2 || inSize > size - pos || data[pos] != 'C' || data[pos + 1] != 'K')
            return false;
        // body never grows past expected, so this subtraction cannot wrap. An empty block is
        // refused as well.
        if (outSize == 0 || outSize > expected - body.size())
            return false;
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return false;
        // Each block may refer back into the one before it.
        if (!body.empty()) {
            // Deflate can reach back at most 32768 bytes, so the tail of the output is enough.
            // This has to come before the resize below, which moves the end of body and may move
            // its storage; zlib keeps its own copy of the dictionary.
            size_t dict = body.size() < 32768 ? body.size() : 32768;
            inflateSetDictionary(&z, body.data() + body.size() - dict, uInt(dict));
        }
        size_t start = body.size();
        body.resize(start + outSize);
        z.next_in = const_cast<unsigned char*>(data + pos + 2);
        // The compressed size includes the two bytes "CK": with inSize 100, 98 bytes of deflate
        // data start at pos + 2, and pos later advances by 100.
        z.avail_in = uInt(inSize - 2);
        z.next_out = body.data() + start;
        z.avail_out = uInt(outSize);
        int rc = inflate(&z, Z_FINISH);
        // The block must end its deflate stream and fill exactly the size it declared; a short
        // block would leave zero bytes from the resize in the body.
        bool complete = rc == Z_STREAM_END && z.avail_out == 0;
        inflateEnd(&z);
        if (!complete)
            return false;
        pos += inSize;
    }
    // The blocks must add up to the declared size. A declared total of 16 with no blocks passes
    // and gives an empty body.
    return body.size() == expected;
}

// Picks a branch from the first character of each token. The order matters: a dot followed by a
// digit starts a number, and any other dot becomes a Dot token. Tokens are appended, so out is not
// cleared here.
bool LexText(const unsigned char* p, size_t size, TokenStream& out)
{
    size_t i = 0;
    while (i < size) {
        unsigned char c = p[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0x1a) {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n')
                ++i;
        } else if (c == '<') {
            size_t end = i + 1;
            // The search for the closing bracket is capped, so a GUID holds at most 63 characters
            // between its brackets and a stray '<' cannot swallow the rest of the file.
            while (end < size && p[end] != '>' && end - i < 64)
                ++end;
            if (end >= size || p[end] != '>')
                return false;
            addText(out, Tok::Guid, reinterpret_cast<const char*>(p + i + 1), end - i - 1);
            i = end + 1;
        } else if (c == '"') {
            std::string s;
            ++i;
            while (i < size && p[i] != '"') {
                if (p[i] == '\\' && i + 1 < size)
                    ++i;
                s.push_back(char(p[i]));
                ++i;
            }
            if (i >= size)
                return false;
            ++i;
            addText(out, Tok::String, s.data(), s.size());
        } else if (isDigit(c) || c == '-' || c == '+' || (c == '.' && i + 1 < size && isDigit(p[i + 1]))) {
            size_t start = i;
            if (c == '-' || c == '+')
                ++i;
            // This scan is loose and accepts "1.2.3"; the conversion below stops at the second dot
            // and the ptr check then rejects it.
            while (i < size && (isDigit(p[i]) || p[i] == '.'))
                ++i;
            if (i < size && (p[i] == 'e' || p[i] == 'E')) {
                size_t e = i + 1;
                if (e < size && (p[e] == '-' || p[e] == '+'))
                    ++e;
                // The exponent is taken only when a digit follows. In "2e" the number is 2, and
                // the "e" is lexed next as a name.
                if (e < size && isDigit(p[e])) {
                    i = e;
                    while (i < size && isDigit(p[i]))
                        ++i;
                }
            }
            // std::from_chars accepts a leading minus but not a plus, so the plus is skipped. It
            // also ignores the locale, so the decimal separator is always a dot.
            const char* first = reinterpret_cast<const char*>(p + start + (c == '+' ? 1 : 0));
            const char* last = reinterpret_cast<const char*>(p + i);
            double v = 0;
            auto [ptr, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || ptr != last)
                return false;
            addNumber(out, v);
        } else if (isIdentStart(c)) {
            size_t start = i;
            while (i < size && isIdentChar(p[i]))
                ++i;
            std::string_view word(reinterpret_cast<const char*>(p + start), i - start);
            // The match is case-sensitive; "Template" stays an ordinary name.
            if (word == "template")
                out.tokens.push_back(Token{Tok::Template});
            else
                addText(out, Tok::Name, word.data(), word.size());
        } else {
            Tok t;
            switch (c) {
            case '{': t = Tok::OBrace; break;
            case '}': t = Tok::CBrace; break;
            case '[': t = Tok::OBracket; break;
            case ']': t = Tok::CBracket; break;
            case '(': t = Tok::OParen; break;
            case ')': t = Tok::CParen; break;
            case ';': t = Tok::Semicolon; break;
            case ',': t = Tok::Comma; break;
            case '.': t = Tok::Dot; break;
            default: return false;
            }
            out.tokens.push_back(Token{t});
            ++i;
        }
    }
    return true;
}

bool LexBinary(const unsigned char* p, size_t size, bool doubles, TokenStream& out)
{
    size_t i = 0;
    // Comparing with the bytes left, rather than testing i + n against size, cannot overflow. It
    // relies on i never passing size, which holds because each advance follows a check.
    auto need = [&](size_t n) { return n <= size - i; };
    while (i < size) {
        if (!need(2))
            return false;
        uint16_t token = u16(p + i);
        i += 2;
        switch (token) {
        case 1: // NAME: count, bytes
        case 2: { // STRING: count, bytes, then a ; or , terminator
            if (!need(4))
                return false;
            uint32_t n = u32(p + i);
            i += 4;
            if (!need(n))
                return false;
            addText(out, token == 1 ? Tok::Name : Tok::String, reinterpret_cast<const char*>(p + i), n);
            i += n;
            // Writers end a string with its separator as a WORD token or as a
            // DWORD; take the DWORD form whole, the WORD form lexes by itself.
            if (token == 2 && need(4) && (u32(p + i) == 19 || u32(p + i) == 20)) {
                // The two forms cannot be confused: a WORD 19 followed by token 6 reads as
                // 0x00060013 here, which is not 19.
                out.tokens.push_back(Token{u32(p + i) == 19 ? Tok::Comma : Tok::Semicolon});
                i += 4;
            }
            break;
        }
        case 3: // INTEGER
            if (!need(4))
                return false;
            // Integers are unsigned, and a double holds each 32-bit value exactly.
            addNumber(out, u32(p + i));
            i += 4;
            break;
        case 5: // GUID
            if (!need(16))
                return false;
            // The 16 bytes are skipped and not kept, so unlike a GUID from LexText this token has
            // no text.
            out.tokens.push_back(Token{Tok::Guid});
            i += 16;
            break;
        case 6: // INTEGER_LIST
        case 7: { // FLOAT_LIST
            if (!need(4))
                return false;
            uint32_t n = u32(p + i);
            i += 4;
            size_t width = token == 6 ? 4 : (doubles ? 8 : 4);
            // Dividing the remaining bytes avoids overflow in n * width and bounds the reserve
            // below: with 20 bytes left and width 8, n may be at most 2.
            if (n > (size - i) / width)
                return false;
            out.tokens.reserve(out.tokens.size() + n);
            for (uint32_t k = 0; k < n; ++k, i += width) {
                if (token == 6) {
                    addNumber(out, u32(p + i));
                } else if (width == 4) {
                    float f;
                    // Copied bytewise because list elements can sit at any alignment in the
                    // buffer.
                    std::memcpy(&f, p + i, 4);
                    addNumber(out, f);
                } else {
                    double d;
                    std::memcpy(&d, p + i, 8);
                    addNumber(out, d);
                }
            }
            break;
        }
        case 10: out.tokens.push_back(Token{Tok::OBrace}); break;
        case 11: out.tokens.push_back(Token{Tok::CBrace}); break;
        case 12: out.tokens.push_back(Token{Tok::OParen}); break;
        case 13: out.tokens.push_back(Token{Tok::CParen}); break;
        case 14: out.tokens.push_back(Token{Tok::OBracket}); break;
        case 15: out.tokens.push_back(Token{Tok::CBracket}); break;
        // Angle brackets become separate tokens only here; LexText folds a bracketed GUID into a
        // single Guid token.
        case 16: out.tokens.push_back(Token{Tok::OAngle}); break;
        case 17: out.tokens.push_back(Token{Tok::CAngle}); break;
        case 18: out.tokens.push_back(Token{Tok::Dot}); break;
        case 19: out.tokens.push_back(Token{Tok::Comma}); break;
        case 20: out.tokens.push_back(Token{Tok::Semicolon}); break;
        case 31: out.tokens.push_back(Token{Tok::Template}); break;
        default:
            // These carry no payload, so the WORD alone is consumed. Any other value has an
            // unknown length and cannot be skipped, hence the failure below.
            if (token >= 40 && token <= 53) { // WORD .. ARRAY: template member types
                out.tokens.push_back(Token{Tok::Keyword});
                break;
            }
            return false;
        }
    }
    return true;
}

} // namespace d3dx8::xfile
