#include "isa51/decoder/decoder.h"

#include <vector>

#include "isa51/decoder/operand_names.h"
#include "isa51/isa51.h"

namespace ktx::decoder {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

void appendByte(std::string& s, uint8_t b) {
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
}

void appendWord(std::string& s, uint16_t w) {
    appendByte(s, static_cast<uint8_t>(w >> 8));
    appendByte(s, static_cast<uint8_t>(w & 0xFF));
}

// Target of a relative jump whose displacement byte ends an instruction of
// `length` bytes at `address`; wraps within the 64 KB code space.
uint16_t relTarget(uint16_t address, int length, uint8_t displacement) {
    return static_cast<uint16_t>(address + length + static_cast<int8_t>(displacement));
}

void padTo(std::string& s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
}

}  // namespace

namespace {

// What an operand byte or word of an instruction stands for.
enum class Role { Number, Direct, Bit, Code, DptrData };

// The role of the operand byte of the byte and byte,rel forms: that of the
// opcode's first operand that takes a byte.
Role byteRole(uint8_t opcode) {
    for (isa::Operand o : isa::instruction(opcode).operands) {
        switch (o) {
            case isa::Operand::Direct: return Role::Direct;
            case isa::Operand::Bit:
            case isa::Operand::NotBit: return Role::Bit;
            case isa::Operand::Imm8: return Role::Number;
            default: break;
        }
    }
    return Role::Number;
}

// An instruction text in pieces: fixed text, and operands with their
// number and, where the names allow, their name.
class TextPieces {
public:
    TextPieces(const OperandNames* names, bool labels, uint16_t address)
        : names_(names), labels_(labels), address_(address) {}

    void text(std::string_view t) { pieces_.push_back({std::string(t), std::nullopt}); }
    void byte(uint8_t v, Role role) {
        std::string raw;
        appendByte(raw, v);
        pieces_.push_back({raw, name(v, role)});
    }
    void word(uint16_t v, Role role) {
        std::string raw;
        appendWord(raw, v);
        pieces_.push_back({raw, name(v, role)});
    }

    // The text with every name, or if that is wider than `width`, the first
    // that fits of: every name but the last operand's, every name but the
    // first operand's, no name.
    std::string compose(size_t width) const {
        int named = 0;
        for (const Piece& p : pieces_) named += p.named ? 1 : 0;
        for (int mask = (1 << named) - 1;; --mask) {
            std::string s;
            int k = 0;
            for (const Piece& p : pieces_) {
                bool useName = false;
                if (p.named) useName = (mask >> (named - 1 - k++)) & 1;
                s += useName ? *p.named : p.raw;
            }
            if (s.size() <= width || mask == 0) return s;
        }
    }

private:
    struct Piece {
        std::string raw;
        std::optional<std::string> named;
    };

    std::optional<std::string> name(uint16_t v, Role role) const {
        if (!names_) return std::nullopt;
        std::optional<OperandName> n;
        switch (role) {
            case Role::Direct: n = names_->direct(uint8_t(v), labels_); break;
            case Role::Bit: n = names_->bit(uint8_t(v), labels_); break;
            case Role::Code: n = names_->code(v, labels_); break;
            case Role::DptrData: n = names_->dptrData(v, address_, labels_); break;
            case Role::Number: break;
        }
        if (!n) return std::nullopt;
        return n->text;
    }

    const OperandNames* names_;
    bool labels_;
    uint16_t address_;
    std::vector<Piece> pieces_;
};

// The pieces of one record's instruction text. Names only for a record
// whose length is its opcode's: other bytes are no such instruction.
TextPieces instructionPieces(uint16_t address, int length, const uint8_t* bytes,
                             const OperandNames* names, bool labels) {
    if (length > kMaxCodeBytes) length = kMaxCodeBytes;
    const uint8_t op = length > 0 ? bytes[0] : 0;
    const isa::Instruction& ins = isa::instruction(op);
    if (length <= 0 || ins.length != length || ins.mnemonic == isa::Mnemonic::Undefined)
        names = nullptr;
    TextPieces t(names, labels, address);
    if (length <= 0) return t;
    t.text(ins.text);
    if (length == 1) return t;

    const uint8_t b2 = bytes[1];
    if (length == 2) {
        if (op == 0x42 || op == 0x52 || op == 0x62 || op == 0xF5) {  // direct,A
            t.byte(b2, Role::Direct);
            t.text(",A");
        } else if ((op & 0x0F) == 0x01) {  // addr11: page of the next instruction
            const uint16_t next = static_cast<uint16_t>(address + 2);
            t.word(static_cast<uint16_t>((next & 0xF800) | ((op & 0xE0) << 3) | b2), Role::Code);
        } else if (op >= 0x88 && op <= 0x8F) {  // direct,Rn
            t.byte(b2, Role::Direct);
            t.text(",R");
            t.text(std::string(1, static_cast<char>('0' + (op - 0x88))));
        } else if (op == 0x86 || op == 0x87) {  // direct,@Ri
            t.byte(b2, Role::Direct);
            t.text(op == 0x86 ? ",@R0" : ",@R1");
        } else if (op == 0x92) {  // bit,C
            t.byte(b2, Role::Bit);
            t.text(",C");
        } else if (op == 0x40 || op == 0x50 || op == 0x60 || op == 0x70 || op == 0x80 ||
                   (op >= 0xD8 && op <= 0xDF)) {  // rel
            t.word(relTarget(address, 2, b2), Role::Code);
        } else {  // byte
            t.byte(b2, byteRole(op));
        }
        return t;
    }

    const uint8_t b3 = bytes[2];
    if (op == 0x43 || op == 0x53 || op == 0x63 || op == 0x75) {  // direct,#data
        t.byte(b2, Role::Direct);
        t.text(",#");
        t.byte(b3, Role::Number);
    } else if (op == 0x02 || op == 0x12 || op == 0x90) {  // word
        t.word(static_cast<uint16_t>(b2 << 8 | b3), op == 0x90 ? Role::DptrData : Role::Code);
    } else if (op == 0x10 || op == 0x20 || op == 0x30 || (op >= 0xB4 && op <= 0xBF) ||
               op == 0xD5) {  // byte,rel
        t.byte(b2, byteRole(op));
        t.text(",");
        t.word(relTarget(address, 3, b3), Role::Code);
    } else {  // src-dest: the destination (byte 3) is written first
        t.byte(b3, Role::Direct);
        t.text(",");
        t.byte(b2, Role::Direct);
    }
    return t;
}

}  // namespace

std::string Assemblar(uint16_t address, int length, const uint8_t* bytes) {
    return instructionPieces(address, length, bytes, nullptr, false).compose(std::string::npos);
}

std::string instructionText(const InstructionRecord& record) {
    return Assemblar(record.address, record.codeLength(), record.bytes.data());
}

std::string instructionText(const InstructionRecord& record, const OperandNames& names,
                            size_t width) {
    // A length the kit reports past 3 is no instruction of its opcode.
    const OperandNames* named = record.length == record.codeLength() ? &names : nullptr;
    return instructionPieces(record.address, record.codeLength(), record.bytes.data(), named,
                             names.listingAgrees(record))
        .compose(width);
}

namespace {

std::string viewLineWith(const InstructionRecord& record, const OperandNames* names) {
    const int n = record.codeLength();
    std::string s;
    s.reserve(kLineWidth);
    for (int i = 0; i < n; ++i) {
        appendByte(s, record.bytes[i]);
        s += ' ';
    }
    s += n == 1 ? "      <=> " : n == 2 ? "   <=> " : "<=> ";
    s += names ? instructionText(record, *names, kLineWidth - s.size()) : instructionText(record);
    padTo(s, kLineWidth);
    return s;
}

}  // namespace

std::string viewLine(const InstructionRecord& record) {
    return viewLineWith(record, nullptr);
}

std::string viewLine(const InstructionRecord& record, const OperandNames& names) {
    return viewLineWith(record, &names);
}

std::string fileLine(const InstructionRecord& record) {
    std::string s = instructionText(record);
    padTo(s, kLineWidth);
    s += "; [";
    appendWord(s, record.address);
    s += static_cast<char>('0' + record.codeLength());
    s += "\r\n";
    return s;
}

namespace {

// An ASM51 hexadecimal number of `digits` digits: a leading 0 when it
// starts with a letter, the H suffix.
std::string asmNumber(uint32_t value, int digits) {
    std::string s;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += kDigits[(value >> shift) & 0xF];
    if (s[0] > '9') s.insert(s.begin(), '0');
    return s + 'H';
}

std::string dataBytes(const InstructionRecord& record) {
    std::string s = "DB    ";
    for (int i = 0; i < record.codeLength(); ++i) {
        if (i) s += ',';
        s += asmNumber(record.bytes[i], 2);
    }
    return s;
}

std::string sourceTextWith(const InstructionRecord& record, const OperandNames* names,
                           std::vector<OperandName>* used) {
    const int n = record.codeLength();
    if (n == 0) return {};
    const isa::Instruction& ins = isa::instruction(record.bytes[0]);
    if (ins.mnemonic == isa::Mnemonic::Undefined || ins.length != record.length)
        return dataBytes(record);
    std::string s(isa::mnemonicName(ins.mnemonic));
    s.resize(std::max<size_t>(s.size() + 1, 6), ' ');
    // The operand bytes in written order (MOV direct,direct stores its
    // source first).
    std::array<uint8_t, 2> b{record.bytes[1], record.bytes[2]};
    if (ins.opcode == isa::kMovDirectDirect) std::swap(b[0], b[1]);
    const uint32_t next = uint32_t(record.address) + uint32_t(ins.length);
    const bool labels = names && names->listingAgrees(record);
    // The operand's name if it has one (noted for `used`), else its number.
    std::vector<OperandName> usedHere;
    auto named = [&](std::optional<OperandName> n, std::string number) {
        if (!n) return number;
        usedHere.push_back(*n);
        return n->text;
    };
    auto direct = [&](uint8_t v) {
        return named(names ? names->direct(v, labels) : std::nullopt, asmNumber(v, 2));
    };
    auto bit = [&](uint8_t v) {
        return named(names ? names->bit(v, labels) : std::nullopt, asmNumber(v, 2));
    };
    auto code = [&](uint32_t v) {
        return named(names ? names->code(uint16_t(v), labels) : std::nullopt, asmNumber(v, 4));
    };
    int at = 0;
    for (int k = 0; k < ins.operandCount(); ++k) {
        if (k) s += ',';
        using O = isa::Operand;
        switch (ins.operands[k]) {
            case O::A: s += 'A'; break;
            case O::AB: s += "AB"; break;
            case O::C: s += 'C'; break;
            case O::DPTR: s += "DPTR"; break;
            case O::AtDptr: s += "@DPTR"; break;
            case O::AtADptr: s += "@A+DPTR"; break;
            case O::AtAPc: s += "@A+PC"; break;
            case O::AtR0: s += "@R0"; break;
            case O::AtR1: s += "@R1"; break;
            case O::Direct: s += direct(b[at++]); break;
            case O::Bit: s += bit(b[at++]); break;
            case O::NotBit: s += '/' + bit(b[at++]); break;
            case O::Imm8: s += '#' + asmNumber(b[at++], 2); break;
            case O::Imm16: {
                const uint16_t v = uint16_t(b[0] << 8 | b[1]);
                s += '#' + named(names ? names->dptrData(v, record.address, labels) : std::nullopt,
                                 asmNumber(v, 4));
                at += 2;
                break;
            }
            case O::Addr16:
                s += code(uint32_t(b[0]) << 8 | b[1]);
                at += 2;
                break;
            case O::Addr11:
                if (next > 0xFFFF) return dataBytes(record);  // the page wraps
                s += code((next & 0xF800) | ((ins.opcode & 0xE0u) << 3) | b[at++]);
                break;
            case O::Rel: {
                const int64_t target = int64_t(next) + static_cast<int8_t>(b[at++]);
                if (target < 0 || target > 0xFFFF) return dataBytes(record);
                s += code(uint32_t(target));
                break;
            }
            case O::None: break;
            default:  // R0..R7
                s += 'R';
                s += static_cast<char>('0' + (int(ins.operands[k]) - int(O::R0)));
                break;
        }
    }
    if (used) used->insert(used->end(), usedHere.begin(), usedHere.end());
    return s;
}

}  // namespace

std::string sourceText(const InstructionRecord& record) {
    return sourceTextWith(record, nullptr, nullptr);
}

std::string sourceText(const InstructionRecord& record, const OperandNames& names,
                       std::vector<OperandName>* used) {
    return sourceTextWith(record, &names, used);
}

std::string sourceLine(const InstructionRecord& record) {
    std::string s = sourceText(record);
    padTo(s, kLineWidth);
    s += "; [";
    appendWord(s, record.address);
    s += "]\r\n";
    return s;
}

std::string sourceHeader(uint16_t address) {
    // Only numbers in the text: no name of the 8051 is needed, nor wanted.
    std::string s = "$NOMOD51\r\n";
    std::string org = "ORG   " + asmNumber(address, 4);
    padTo(org, kLineWidth);
    s += org + "; [";
    appendWord(s, address);
    s += "]\r\n";
    return s;
}

std::string sourceTrailer() { return "END\r\n"; }

std::optional<InstructionRecord> readInstructionRecord(const ReceiveByte& receive) {
    uint8_t high = 0, low = 0, length = 0;
    if (!receive(high) || !receive(low) || !receive(length)) return std::nullopt;
    InstructionRecord record;
    record.address = static_cast<uint16_t>(high << 8 | low);
    record.length = length;
    for (int i = 0; i < length; ++i) {
        uint8_t b = 0;
        if (!receive(b)) return std::nullopt;
        if (i < kMaxCodeBytes) record.bytes[i] = b;
    }
    return record;
}

}  // namespace ktx::decoder
