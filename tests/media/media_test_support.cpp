// The binary reader walks the token stream (templates are skipped whole); the
// text reader splits on the separators and treats numbers the same way, so the
// tests read both forms through one object tree.
#include "tests/media/media_test_support.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace media_test {

// Loads a committed media file into bytes and turns an X file, binary or text, into a tree of
// XObject nodes. Both readers check a 16-byte header, pass over templates and build objects by
// recursion. The binary path pulls tokens straight from the bytes through BinaryTokens, while the
// text path first splits the whole input into TextTokens and then walks them by index. Nodes are
// appended before they are filled, so a false result can leave a partly built tree in the output
// vector.
std::string MediaDir() { return TW_MEDIA_DIR; }

// A file that cannot be opened gives an empty vector, not an error, so callers have to test for
// emptiness.
std::vector<uint8_t> ReadMediaFile(const std::string& name)
{
    std::ifstream in(MediaDir() + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at direct children and returns the first match in file order. The pointer refers into the
// children vector, so it lasts only until that vector changes or is destroyed.
const XObject* XObject::Child(const std::string& childType) const
{
    for (const XObject& c : children)
        if (c.type == childType)
            return &c;
    return nullptr;
}

namespace {

// Cursor over the binary form. It keeps a reference to the bytes, which must outlive it, and
// starts at 16, just past the header that ReadBinaryX checks.
class BinaryTokens {
public:
    explicit BinaryTokens(const std::vector<uint8_t>& b) : bytes(b), at(16) {}

    bool End() const { return at >= bytes.size(); }
    bool Peek(uint16_t* token) const
    {
        // Tokens are 16-bit little-endian: bytes 0A 00 give 10. A single leftover byte is not a
        // token and makes the read fail.
        if (at + 2 > bytes.size())
            return false;
        *token = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        return true;
    }
    bool Dword(uint32_t* v)
    {
        if (at + 4 > bytes.size())
            return false;
        std::memcpy(v, &bytes[at], 4);
        at += 4;
        return true;
    }
    // Reads one token with its payload.
    bool Next(uint16_t* token, std::string* text, std::vector<uint32_t>* ints, std::vector<float>* floats)
    {
        if (!Peek(token))
            return false;
        at += 2;
        uint32_t n = 0;
        // The token number decides how much payload follows. Numbers are appended to the lists,
        // while text is replaced by tokens 1 and 2 and otherwise keeps its earlier value.
        switch (*token) {
        case 1:
        case 2:
            // After a successful Dword the cursor is at most bytes.size(), so the subtraction
            // cannot wrap.
            if (!Dword(&n) || n > bytes.size() - at)
                return false;
            text->assign(reinterpret_cast<const char*>(&bytes[at]), n);
            at += n; // a string's terminator follows as a token of its own
            return at <= bytes.size();
        // push_back returns void; the comma expression supplies the true that the condition needs.
        case 3: return Dword(&n) && (ints->push_back(n), true);
        case 5: at += 16; return at <= bytes.size();
        case 6:
        case 7:
            // Dividing the remaining bytes avoids multiplying an untested count. With 10 bytes
            // left, at most 2 elements pass, and the reads in the loop below therefore cannot
            // fail.
            if (!Dword(&n) || n > (bytes.size() - at) / 4)
                return false;
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t v = 0;
                Dword(&v);
                if (*token == 6) {
                    ints->push_back(v);
                } else {
                    float f;
                    // The list holds the floats' raw bits, so they are copied across, not
                    // converted from an integer value.
                    std::memcpy(&f, &v, 4);
                    floats->push_back(f);
                }
            }
            return true;
        default: return true;
        }
    }

private:
    const std::vector<uint8_t>& bytes;
    size_t at;
};

// Called after token 31 has been consumed. It discards tokens up to the brace that closes the
// template body.
bool SkipTemplate(BinaryTokens& t)
{
    int depth = 0;
    std::string text;
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    uint16_t token;
    do {
        if (!t.Next(&token, &text, &ints, &floats))
            return false;
        // Token 10 opens and 11 closes. The name and any others before the body leave depth at 0
        // but are not 11, so the loop goes on; 10 then gives 1, and the matching 11 gives 0 and
        // ends it.
        depth += token == 10 ? 1 : (token == 11 ? -1 : 0);
    } while (depth > 0 || token != 11);
    return true;
}

// Expects the type name to have been read already. It takes an optional object name, an optional
// 16-byte token 5 and the opening brace, then fills the node until its closing brace.
bool ReadBinaryObject(BinaryTokens& t, const std::string& type, XObject* object, int depth)
{
    // Bounds the recursion, so deeply nested input fails instead of exhausting the stack.
    if (depth > 32)
        return false;
    object->type = type;
    std::string text;
    uint16_t token;
    std::vector<uint32_t> unused;
    std::vector<float> unusedFloats;
    if (!t.Next(&token, &text, &unused, &unusedFloats))
        return false;
    if (token == 1) {
        object->name = text;
        if (!t.Next(&token, &text, &unused, &unusedFloats))
            return false;
    }
    if (token == 5 && !t.Next(&token, &text, &unused, &unusedFloats))
        return false;
    if (token != 10)
        return false;
    while (true) {
        // Passing the object's own lists makes Next append the members directly; the header and
        // reference reads use throwaway lists instead.
        if (!t.Next(&token, &text, &object->ints, &object->floats))
            return false;
        if (token == 11)
            return true;
        if (token == 10) { // a reference { name }
            if (!t.Next(&token, &text, &unused, &unusedFloats) || !t.Next(&token, &text, &unused, &unusedFloats))
                return false;
            continue;
        }
        if (token == 2)
            object->strings.push_back(text);
        if (token == 1) {
            // The child's address stays valid during the call, because the recursion adds to the
            // child's own vector and not to this one.
            object->children.emplace_back();
            if (!ReadBinaryObject(t, text, &object->children.back(), depth + 1))
                return false;
        }
    }
}

struct TextToken {
    enum Kind { Word, Number, String, Open, Close } kind;
    std::string text;
};

// Separators are dropped and braces become tokens of their own, so the object reader never sees
// commas or semicolons.
bool TokeniseText(const std::vector<uint8_t>& bytes, std::vector<TextToken>* tokens)
{
    size_t i = 16;
    while (i < bytes.size()) {
        const char c = static_cast<char>(bytes[i]);
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
            ++i;
        } else if (c == '{' || c == '}') {
            tokens->push_back({c == '{' ? TextToken::Open : TextToken::Close, ""});
            ++i;
        } else if (c == '"') {
            // The result is relative to the character after the opening quote. For "ab" at i = 20,
            // end is 2 and i moves to 24, past both quotes.
            const size_t end = std::string(bytes.begin() + i + 1, bytes.end()).find('"');
            if (end == std::string::npos)
                return false;
            tokens->push_back({TextToken::String, std::string(bytes.begin() + i + 1, bytes.begin() + i + 1 + end)});
            i += end + 2;
        } else {
            size_t j = i;
            while (j < bytes.size() && !std::isspace(bytes[j]) && std::strchr(",;{}\"", bytes[j]) == nullptr)
                ++j;
            const std::string word(bytes.begin() + i, bytes.begin() + j);
            // The first character alone decides: -1.5 and .5 are numbers, Mesh is a word.
            const bool number = std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.';
            tokens->push_back({number ? TextToken::Number : TextToken::Word, word});
            i = j;
        }
    }
    return true;
}

// Starts at the type word and leaves *at just past the closing brace on success, so the caller can
// carry on with the next sibling.
bool ReadTextObject(const std::vector<TextToken>& tokens, size_t* at, XObject* object, int depth)
{
    if (depth > 32 || *at >= tokens.size() || tokens[*at].kind != TextToken::Word)
        return false;
    object->type = tokens[(*at)++].text;
    if (*at < tokens.size() && tokens[*at].kind == TextToken::Word)
        object->name = tokens[(*at)++].text;
    if (*at >= tokens.size() || tokens[(*at)++].kind != TextToken::Open)
        return false;
    // A brace inside the body is a reference of three tokens, all skipped. If that jump passes the
    // end, the loop stops and the object fails as unclosed.
    while (*at < tokens.size()) {
        const TextToken& t = tokens[*at];
        if (t.kind == TextToken::Close) {
            ++*at;
            return true;
        }
        if (t.kind == TextToken::Number) {
            // The decimal point selects the list: 3 goes to ints, 3.0 to floats.
            const bool isFloat = t.text.find('.') != std::string::npos;
            if (isFloat)
                object->floats.push_back(std::strtof(t.text.c_str(), nullptr));
            else
                object->ints.push_back(static_cast<uint32_t>(std::strtoul(t.text.c_str(), nullptr, 10)));
            ++*at;
        } else if (t.kind == TextToken::String) {
            object->strings.push_back(t.text);
            ++*at;
        } else if (t.kind == TextToken::Open) { // a reference { name }
            *at += 3;
        } else {
            object->children.emplace_back();
            if (!ReadTextObject(tokens, at, &object->children.back(), depth + 1))
                return false;
        }
    }
    return false;
}

} // namespace

bool ReadBinaryX(const std::vector<uint8_t>& bytes, std::vector<XObject>* objects)
{
    // The size test comes first so that memcmp has 16 bytes to read.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof 0303bin 0032", 16) != 0)
        return false;
    BinaryTokens t(bytes);
    while (!t.End()) {
        uint16_t token;
        std::string text;
        std::vector<uint32_t> ints;
        std::vector<float> floats;
        if (!t.Next(&token, &text, &ints, &floats))
            return false;
        if (token == 31) {
            if (!SkipTemplate(t))
                return false;
        } else if (token == 1) {
            objects->emplace_back();
            if (!ReadBinaryObject(t, text, &objects->back(), 0))
                return false;
        } else {
            // At top level, a token that starts neither a template nor an object is malformed
            // input.
            return false;
        }
    }
    return true;
}

bool ReadTextX(const std::vector<uint8_t>& bytes, std::vector<XObject>* objects)
{
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof 0303txt 0032", 16) != 0)
        return false;
    std::vector<TextToken> tokens;
    if (!TokeniseText(bytes, &tokens))
        return false;
    size_t at = 0;
    while (at < tokens.size()) {
        // Skips to the first closing brace without counting depth, so it relies on text templates
        // having no nested braces.
        if (tokens[at].kind == TextToken::Word && tokens[at].text == "template") {
            while (at < tokens.size() && tokens[at].kind != TextToken::Close)
                ++at;
            ++at;
            continue;
        }
        objects->emplace_back();
        if (!ReadTextObject(tokens, &at, &objects->back(), 0))
            return false;
    }
    return true;
}

} // namespace media_test
