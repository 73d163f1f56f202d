// Private to the X-file reader: the header check, MSZIP inflation, and the two
// lexers that turn text or binary bodies into one token stream. The grammar
// of data objects and their meaning live in xfile.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace d3dx8::xfile {

enum class Tok : uint8_t {
    Name,
    String,
    Number,
    Guid,
    Template,
    OBrace,
    CBrace,
    OBracket,
    CBracket,
    OAngle,
    CAngle,
    OParen,
    CParen,
    Semicolon,
    Comma,
    Dot,
    Keyword, // Keyword: a binary primitive-type token inside templates
};

struct Token {
    Tok type;
    double number = 0; // Number
    uint32_t textOffset = 0; // Name, String: into TokenStream::text
    uint32_t textLength = 0;
};

struct TokenStream {
    std::vector<Token> tokens;
    std::string text; // the bytes of all names and strings, back to back

    std::string_view textOf(const Token& t) const { return std::string_view(text).substr(t.textOffset, t.textLength); }
};

struct Header {
    bool binary = false;
    bool compressed = false;
    bool doubles = false; // 64-bit floats in binary lists
};

// The 16-byte "xof 0303txt 0032" header. False for anything else.
bool ReadHeader(const unsigned char* data, size_t size, Header& header);

// Inflates the MSZIP blocks after a compressed header into the body that follows
// a plain header. False on a corrupt or inconsistent stream.
bool Inflate(const unsigned char* data, size_t size, std::vector<unsigned char>& body);

bool LexText(const unsigned char* data, size_t size, TokenStream& out);
bool LexBinary(const unsigned char* data, size_t size, bool doubles, TokenStream& out);

} // namespace d3dx8::xfile
