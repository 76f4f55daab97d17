#include "asm51/lexer.h"

#include "asm51/messages.h"

namespace ktx::asm51::detail {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isNameStart(char c) {
    return isLetter(c) || c == '_' || c == '?';
}
bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c);
}

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// Converts a number token (digits plus an optional base suffix).
bool convertNumber(std::string_view text, uint32_t& value, std::string& error) {
    int base = 10;
    std::string_view digits = text;
    char last = text.back();
    if (last >= 'a' && last <= 'z') last = static_cast<char>(last - 'a' + 'A');
    if (!isDigit(last)) {
        switch (last) {
            case 'H':
                base = 16;
                break;
            case 'D':
                base = 10;
                break;
            case 'B':
                base = 2;
                break;
            case 'O':
            case 'Q':
                base = 8;
                break;
            default:
                error = message(Msg::NumberBadSuffix, {text});
                return false;
        }
        digits.remove_suffix(1);
    }
    uint64_t v = 0;
    for (char c : digits) {
        int d = digitValue(c);
        if (d >= base) {
            error = message(Msg::NumberBadDigit, {std::string_view(&c, 1), text});
            return false;
        }
        v = v * base + d;
        if (v > 0xFFFFFFFFu) {
            error = message(Msg::NumberTooBig, {text});
            return false;
        }
    }
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::string describeChar(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) {
        char ch = static_cast<char>(c);
        return message(Msg::CharPrintable, {std::string_view(&ch, 1)});
    }
    return message(Msg::CharByte, {hexByte(c)});
}

bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == ';') break;
        Token t;
        size_t start = i;
        if (isNameStart(c)) {
            uint64_t key = 0;
            uint32_t h = 2166136261u;
            while (i < n && isNameChar(line[i])) {
                char u = line[i];
                if (u >= 'a' && u <= 'z') u = static_cast<char>(u - 'a' + 'A');
                key = (key << 8) | static_cast<unsigned char>(u);
                h = (h ^ static_cast<unsigned char>(u)) * 16777619u;
                ++i;
            }
            t.kind = Tok::Ident;
            t.key = i - start <= 8 ? key : 0;
            t.hash = h;
        } else if (isDigit(c)) {
            while (i < n && (isNameChar(line[i]))) ++i;
            t.kind = Tok::Number;
            t.text = line.substr(start, i - start);
            if (!convertNumber(t.text, t.value, error)) return false;
        } else if (c == '\'' || c == '"') {
            ++i;
            for (;;) {
                if (i >= n) {
                    error = message(Msg::StringNotClosed, {std::string_view(&c, 1)});
                    return false;
                }
                if (line[i] == c) {
                    if (i + 1 < n && line[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            t.kind = Tok::String;
            t.quote = c;
            t.text = line.substr(start + 1, i - start - 1);
            ++i;
            out.push_back(t);
            continue;
        } else if (c == '$') {
            ++i;
            t.kind = Tok::Dollar;
        } else {
            t.kind = Tok::Punct;
            t.punct = c;
            switch (c) {
                case '<':
                    if (i + 1 < n && line[i + 1] == '=') {
                        t.punct = kLessEqual;
                        ++i;
                    } else if (i + 1 < n && line[i + 1] == '>') {
                        t.punct = kNotEqual;
                        ++i;
                    }
                    break;
                case '>':
                    if (i + 1 < n && line[i + 1] == '=') {
                        t.punct = kGreaterEqual;
                        ++i;
                    }
                    break;
                case '+':
                case '-':
                case '*':
                case '/':
                case '(':
                case ')':
                case ',':
                case '#':
                case '@':
                case '.':
                case ':':
                case '=':
                    break;
                default:
                    error =
                        message(Msg::CharInvalid, {describeChar(static_cast<unsigned char>(c))});
                    return false;
            }
            ++i;
        }
        if (t.kind != Tok::Number) t.text = line.substr(start, i - start);
        out.push_back(t);
    }
    return true;
}

std::string unquote(const Token& t) {
    std::string s;
    s.reserve(t.text.size());
    for (size_t i = 0; i < t.text.size(); ++i) {
        s.push_back(t.text[i]);
        if (t.text[i] == t.quote) ++i;  // the second of a doubled quote
    }
    return s;
}

void toUpper(std::string_view name, std::string& out) {
    out.resize(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

namespace {
std::string hexDigits(uint32_t v, int width) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(width, '0');
    for (int i = width - 1; i >= 0; --i, v >>= 4) s[i] = kHex[v & 15];
    if (s[0] > '9') s.insert(s.begin(), '0');
    return s + "H";
}
}  // namespace

std::string hexWord(uint32_t v) {
    return hexDigits(v & 0xFFFF, 4);
}

std::string hexValue(uint32_t v) {
    int width = 4;
    while (width < 8 && (v >> (width * 4)) != 0) ++width;
    return hexDigits(v, width);
}

std::string hexByte(uint32_t v) {
    return hexDigits(v & 0xFF, 2);
}

}  // namespace ktx::asm51::detail
