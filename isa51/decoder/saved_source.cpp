#include "isa51/decoder/saved_source.h"

#include <algorithm>
#include <set>

#include "isa51/decoder/operand_names.h"

namespace ktx::decoder {

namespace {

// Whether every byte the listing places on the records' addresses is the
// records' own.
bool listingAgrees(const debuginfo::ListingInfo& listing,
                   const std::vector<InstructionRecord>& records) {
    for (const InstructionRecord& r : records) {
        for (int i = 0; i < r.codeLength(); ++i) {
            const std::optional<uint8_t> listed = listing.byteAt(uint16_t(r.address + i));
            if (listed && *listed != r.bytes[size_t(i)]) return false;
        }
    }
    return true;
}

// An ASM51 hexadecimal number: a leading 0 before a letter, the H suffix.
std::string asmNumber(uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += kDigits[(value >> shift) & 0xF];
    if (s[0] > '9') s.insert(s.begin(), '0');
    return s + 'H';
}

std::string padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "NAME    DATA    089H".
std::string declaration(const OperandName& n) {
    static constexpr const char* kDirectives[] = {"DATA", "BIT", "CODE", "XDATA", "EQU"};
    const bool byte = n.kind == NameKind::Data || n.kind == NameKind::Bit;
    return padded(n.declared + ' ', 8) + padded(kDirectives[int(n.kind)], 8) +
           asmNumber(n.value, byte ? 2 : 4) + "\r\n";
}

// A source line: the text padded to 32 (and a blank after a longer one),
// "; [", the address, "]".
std::string line(std::string text, uint16_t address) {
    text = padded(std::move(text), kLineWidth);
    if (text.size() > size_t(kLineWidth)) text += ' ';
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += "; [";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(address >> shift) & 0xF];
    return text + "]\r\n";
}

}  // namespace

std::string savedSource(uint16_t origin, const std::vector<InstructionRecord>& records,
                        const OperandNames* names) {
    if (!names || !names->listing() || !listingAgrees(*names->listing(), records)) {
        std::string out = sourceHeader(origin);
        for (const InstructionRecord& r : records) out += sourceLine(r);
        return out + sourceTrailer();
    }
    const debuginfo::ListingInfo& listing = *names->listing();

    std::vector<OperandName> used;
    std::vector<std::string> lines;
    std::set<uint16_t> starts;
    uint32_t end = origin;
    for (const InstructionRecord& r : records) {
        lines.push_back(line(sourceText(r, *names, &used), r.address));
        starts.insert(r.address);
        end = uint32_t(r.address) + uint32_t(std::max(r.length, 0));
    }

    // The program's CODE labels: on their own line where a record starts,
    // declared where one is written or falls inside the records.
    std::set<std::string> placed;
    std::vector<std::pair<uint16_t, std::string>> labelLines;
    for (const debuginfo::Symbol& y : listing.symbols()) {
        if (y.type != debuginfo::SymbolType::Code || !OperandNames::usable(y)) continue;
        if (starts.count(uint16_t(y.value)) && y.value <= 0xFFFF) {
            placed.insert(y.name);
            labelLines.emplace_back(uint16_t(y.value), y.name + ":\r\n");
        } else if (y.value >= origin && y.value < end) {
            used.push_back({y.name, y.name, NameKind::Code, uint16_t(y.value)});
        }
    }

    std::vector<OperandName> declared;
    std::set<std::string> seen;
    for (const OperandName& n : used) {
        if (placed.count(n.declared) || !seen.insert(n.declared).second) continue;
        declared.push_back(n);
    }
    std::sort(declared.begin(), declared.end(), [](const OperandName& a, const OperandName& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.value != b.value) return a.value < b.value;
        return a.declared < b.declared;
    });

    std::string header = sourceHeader(origin);
    const size_t firstLineEnd = header.find("\r\n") + 2;
    std::string out = header.substr(0, firstLineEnd);
    for (const OperandName& n : declared) out += declaration(n);
    out += header.substr(firstLineEnd);
    for (size_t i = 0; i < records.size(); ++i) {
        for (const auto& [address, text] : labelLines)
            if (address == records[i].address) out += text;
        out += lines[i];
    }
    return out + sourceTrailer();
}

}  // namespace ktx::decoder
