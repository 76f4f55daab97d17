// Names for the cases of value-parameterised tests.
//
// ctest lists every case by name; a case named by its index, or printed as
// raw bytes, changes from build to build and says nothing. These helpers turn
// the text a case checks (a source line, a key sequence) into a stable
// identifier that GoogleTest accepts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace ktx::testing {

// `text` as an identifier of at most `max` characters: letters and digits
// kept, the operators and marks that tell cases apart spelled as words
// ("1+2" gives "1_Plus_2"), every other run of characters one '_'.
inline std::string identifier(std::string_view text, std::size_t max = 48) {
    auto word = [](char c) -> const char* {
        switch (c) {
            case '+': return "Plus";
            case '-': return "Minus";
            case '*': return "Times";
            case '/': return "Slash";
            case '(': return "Open";
            case ')': return "Close";
            case '#': return "Imm";
            case '@': return "At";
            case '$': return "Dollar";
            case '\'': return "Q";
            case '"': return "DQ";
            case '.': return "Dot";
            case ':': return "Colon";
            case ';': return "Semi";
            case '=': return "Eq";
            case '<': return "Lt";
            case '>': return "Gt";
            case '\\': return "Bs";
            case '\t': return "Tab";
            case '~': return "Tilde";
            case '!': return "Bang";
            case '%': return "Pct";
            case '&': return "Amp";
            case '|': return "Bar";
            case '^': return "Caret";
            case '?': return "Qm";
            case '[': return "LBr";
            case ']': return "RBr";
            default: return nullptr;
        }
    };
    std::string out;
    auto gap = [&] {
        if (!out.empty() && out.back() != '_') out += '_';
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            out += c;
        } else if (const char* w = word(c)) {
            gap();
            out += w;
            out += '_';
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            static const char* digits = "0123456789ABCDEF";
            gap();
            out += 'X';
            out += digits[(c >> 4) & 15];
            out += digits[c & 15];
            out += '_';
        } else {
            gap();
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (out.size() > max) out.resize(max);
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? std::string("Empty") : out;
}

// A name generator over one text field of the parameter: that text as an
// identifier. Two cases of one table that would get the same name make
// GoogleTest stop at once; give such cases a name of their own.
template <typename Param>
struct NameBy {
    std::string (*field)(const Param&);
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return identifier(field(info.param));
    }
};

}  // namespace ktx::testing
