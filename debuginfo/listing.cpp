// What a read listing answers: lines and addresses, names, and whether it
// is the listing of the bytes a program holds.
#include "debuginfo/listing.h"

#include <algorithm>

namespace ktx::debuginfo {

std::string_view typeName(SymbolType type) {
    switch (type) {
        case SymbolType::Number:
            return "NUMBER";
        case SymbolType::Code:
            return "CODE";
        case SymbolType::Data:
            return "DATA";
        case SymbolType::IData:
            return "IDATA";
        case SymbolType::XData:
            return "XDATA";
        case SymbolType::Bit:
            return "BIT";
        case SymbolType::Register:
            return "REG";
        case SymbolType::Undefined:
            break;
    }
    return "UNDEF";
}

const SourceLine* ListingInfo::line(int number) const {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), number,
                                     [](const SourceLine& s, int n) { return s.number < n; });
    return it != lines_.end() && it->number == number ? &*it : nullptr;
}

std::optional<int> ListingInfo::lineForAddress(uint16_t address) const {
    const int32_t owner = owner_.empty() ? -1 : owner_[address];
    if (owner < 0) return std::nullopt;
    return lines_[size_t(owner)].number;
}

const SourceLine* ListingInfo::includedLineForAddress(uint16_t address) const {
    const int32_t owner = owner_.empty() ? -1 : owner_[address];
    if (owner > -2) return nullptr;
    return &included_[size_t(-owner - 2)];
}

std::optional<uint16_t> ListingInfo::addressForLine(int number) const {
    const SourceLine* s = line(number);
    if (!s || !s->hasCode()) return std::nullopt;
    return s->address;
}

std::optional<int> ListingInfo::nearestCodeLine(int number) const {
    auto it = std::lower_bound(lines_.begin(), lines_.end(), number,
                               [](const SourceLine& s, int n) { return s.number < n; });
    for (; it != lines_.end(); ++it)
        if (it->hasCode() && it->kind == LineKind::Instruction) return it->number;
    return std::nullopt;
}

std::optional<uint8_t> ListingInfo::byteAt(uint16_t address) const {
    const int32_t owner = owner_.empty() ? -1 : owner_[address];
    if (owner == -1) return std::nullopt;
    const SourceLine& s = owner >= 0 ? lines_[size_t(owner)] : included_[size_t(-owner - 2)];
    return s.bytes[uint16_t(address - s.address)];
}

const Symbol* ListingInfo::symbol(std::string_view name) const {
    for (const Symbol& y : symbols_)
        if (y.name == name) return &y;
    return nullptr;
}

std::vector<const Symbol*> ListingInfo::labelsAt(uint32_t value, SymbolType type) const {
    std::vector<const Symbol*> out;
    for (const Symbol& y : symbols_) {
        if (y.type == type && y.value == value && y.defined && !y.isSet && !y.fromMod51)
            out.push_back(&y);
    }
    return out;
}

const Symbol* ListingInfo::labelAt(uint32_t value, SymbolType type) const {
    const std::vector<const Symbol*> all = labelsAt(value, type);
    return all.size() == 1 ? all.front() : nullptr;
}

namespace {

std::string hexAddress(uint16_t a) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(a >> shift) & 0xF];
    if (s[0] > '9') s.insert(s.begin(), '0');
    return s + 'H';
}

std::string hexByte(uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s{kDigits[b >> 4], kDigits[b & 0xF]};
    if (s[0] > '9') s.insert(s.begin(), '0');
    return s + 'H';
}

}  // namespace

MatchResult checkAgainst(const ListingInfo& listing, const ByteReader& read) {
    MatchResult r;
    if (listing.errorCount() > 0) {
        r.message = "A listagem registra erros de montagem (" +
                    std::to_string(listing.errorCount()) + "): nenhum programa saiu dela.";
        return r;
    }
    if (listing.codeBytes() == 0) {
        r.message = "A listagem não tem código.";
        return r;
    }
    for (uint32_t a = 0; a <= 0xFFFF; ++a) {
        const std::optional<uint8_t> listed = listing.byteAt(uint16_t(a));
        if (!listed) continue;
        const std::optional<uint8_t> held = read(uint16_t(a));
        if (!held) {
            r.firstMissing = uint16_t(a);
            r.message = "A listagem tem código em " + hexAddress(uint16_t(a)) +
                        ", que o programa não tem: ela não é deste programa.";
            return r;
        }
        ++r.compared;
        if (*held != *listed) {
            r.firstDifference = uint16_t(a);
            r.message = "A listagem não é deste programa: em " + hexAddress(uint16_t(a)) +
                        " ela diz " + hexByte(*listed) + " e o programa tem " + hexByte(*held) +
                        ".";
            return r;
        }
    }
    r.matches = true;
    return r;
}

bool matches(const ListingInfo& listing, const ByteReader& read) {
    return checkAgainst(listing, read).matches;
}

bool mentionsName(std::string_view text, std::string_view name) {
    auto isNameChar = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '?';
    };
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == ';') return false;  // the comment
        if (c == '\'' || c == '"') {
            const size_t end = text.find(c, at + 1);
            if (end == std::string_view::npos) return false;
            at = end + 1;
            continue;
        }
        if (!isNameChar(c)) {
            ++at;
            continue;
        }
        const size_t begin = at;
        while (at < text.size() && isNameChar(text[at])) ++at;
        const std::string_view word = text.substr(begin, at - begin);
        if (word.size() == name.size() &&
            std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
            }))
            return true;
    }
    return false;
}

}  // namespace ktx::debuginfo
