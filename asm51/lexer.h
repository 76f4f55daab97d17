// Tokens of one ASM51 source line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::asm51::detail {

// Kind of a token.
enum class Tok : uint8_t {
    End,     // past the last token
    Ident,   // name: letters, digits, '_' and '?', not starting with a digit
    Number,  // numeric constant, value already converted
    String,  // quoted text, quotes removed (doubled quotes still doubled)
    Dollar,  // $, the current address
    Punct,   // one operator or separator character, see Token::punct
};

// Two-character operators carried in Token::punct.
constexpr char kLessEqual = 'l';     // <=
constexpr char kGreaterEqual = 'g';  // >=
constexpr char kNotEqual = 'n';      // <>

// One token; `text` points into the source line.
struct Token {
    Tok kind = Tok::End;
    char punct = 0;         // for Punct: + - * / ( ) , # @ . : = < > or a two-char code
    char quote = 0;         // for String: the quote character used
    uint32_t value = 0;     // for Number
    int16_t keyword = -1;   // for Ident: index of the reserved word it is, -1 when none
    uint64_t key = 0;       // for Ident: packedName() of the text
    uint32_t hash = 0;      // for Ident: nameHash() of the text
    std::string_view text;  // the token as written (for String: between the quotes)
};

// A name of up to 8 characters packed in upper case into one number; 0 for longer names.
inline uint64_t packedName(std::string_view name) {
    if (name.size() > 8) return 0;
    uint64_t k = 0;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        k = (k << 8) | static_cast<unsigned char>(c);
    }
    return k;
}

// Hash of a name ignoring letter case.
inline uint32_t nameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

// Whether two names are equal ignoring letter case.
inline bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Splits `line` into tokens up to its comment. Returns false and sets
// `error` on an invalid character, an unterminated string or a malformed
// number; the tokens read so far stay in `out`.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error);

// The bytes of a String token's text, with doubled quotes made single.
std::string unquote(const Token& t);

// Describes a byte for a message: 'x' when printable, else "(byte 0CH)".
std::string describeChar(unsigned char c);

// Upper-cases an ASCII name into `out`.
void toUpper(std::string_view name, std::string& out);

// A number in decimal, for messages.
inline std::string decimal(long v) {
    return std::to_string(v);
}

// 16-bit value as ASM51 writes it: four hex digits and H, "0" first when it starts with a letter.
std::string hexWord(uint32_t v);

// A 32-bit value the same way: at least four digits, more when it needs them.
std::string hexValue(uint32_t v);

// A 32-bit value in decimal, taken as negative from 80000000H up.
inline std::string signedDecimal(uint32_t v) {
    return std::to_string(static_cast<int64_t>(static_cast<int32_t>(v)));
}

// 8-bit value the same way ("0FFH", "30H").
std::string hexByte(uint32_t v);

}  // namespace ktx::asm51::detail
