#include "isa51/decoder/decoder.h"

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

std::string Assemblar(uint16_t address, int length, const uint8_t* bytes) {
    if (length <= 0) return {};
    if (length > kMaxCodeBytes) length = kMaxCodeBytes;
    const uint8_t op = bytes[0];
    std::string s = isa::instruction(op).text;
    if (length == 1) return s;

    const uint8_t b2 = bytes[1];
    if (length == 2) {
        if (op == 0x42 || op == 0x52 || op == 0x62 || op == 0xF5) {  // direct,A
            appendByte(s, b2);
            s += ",A";
        } else if ((op & 0x0F) == 0x01) {  // addr11: page of the next instruction
            const uint16_t next = static_cast<uint16_t>(address + 2);
            appendWord(s, static_cast<uint16_t>((next & 0xF800) | ((op & 0xE0) << 3) | b2));
        } else if (op >= 0x88 && op <= 0x8F) {  // direct,Rn
            appendByte(s, b2);
            s += ",R";
            s += static_cast<char>('0' + (op - 0x88));
        } else if (op == 0x86 || op == 0x87) {  // direct,@Ri
            appendByte(s, b2);
            s += op == 0x86 ? ",@R0" : ",@R1";
        } else if (op == 0x92) {  // bit,C
            appendByte(s, b2);
            s += ",C";
        } else if (op == 0x40 || op == 0x50 || op == 0x60 || op == 0x70 || op == 0x80 ||
                   (op >= 0xD8 && op <= 0xDF)) {  // rel
            appendWord(s, relTarget(address, 2, b2));
        } else {  // byte
            appendByte(s, b2);
        }
        return s;
    }

    const uint8_t b3 = bytes[2];
    if (op == 0x43 || op == 0x53 || op == 0x63 || op == 0x75) {  // direct,#data
        appendByte(s, b2);
        s += ",#";
        appendByte(s, b3);
    } else if (op == 0x02 || op == 0x12 || op == 0x90) {  // word
        appendByte(s, b2);
        appendByte(s, b3);
    } else if (op == 0x10 || op == 0x20 || op == 0x30 || (op >= 0xB4 && op <= 0xBF) ||
               op == 0xD5) {  // byte,rel
        appendByte(s, b2);
        s += ',';
        appendWord(s, relTarget(address, 3, b3));
    } else {  // src-dest: the destination (byte 3) is written first
        appendByte(s, b3);
        s += ',';
        appendByte(s, b2);
    }
    return s;
}

std::string instructionText(const InstructionRecord& record) {
    return Assemblar(record.address, record.codeLength(), record.bytes.data());
}

std::string viewLine(const InstructionRecord& record) {
    const int n = record.codeLength();
    std::string s;
    s.reserve(kLineWidth);
    for (int i = 0; i < n; ++i) {
        appendByte(s, record.bytes[i]);
        s += ' ';
    }
    s += n == 1 ? "      <=> " : n == 2 ? "   <=> " : "<=> ";
    s += instructionText(record);
    padTo(s, kLineWidth);
    return s;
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

}  // namespace

std::string sourceText(const InstructionRecord& record) {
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
            case O::Direct: s += asmNumber(b[at++], 2); break;
            case O::Bit: s += asmNumber(b[at++], 2); break;
            case O::NotBit: s += '/' + asmNumber(b[at++], 2); break;
            case O::Imm8: s += '#' + asmNumber(b[at++], 2); break;
            case O::Imm16:
                s += '#' + asmNumber(uint32_t(b[0]) << 8 | b[1], 4);
                at += 2;
                break;
            case O::Addr16:
                s += asmNumber(uint32_t(b[0]) << 8 | b[1], 4);
                at += 2;
                break;
            case O::Addr11:
                if (next > 0xFFFF) return dataBytes(record);  // the page wraps
                s += asmNumber((next & 0xF800) | ((ins.opcode & 0xE0u) << 3) | b[at++], 4);
                break;
            case O::Rel: {
                const int64_t target = int64_t(next) + static_cast<int8_t>(b[at++]);
                if (target < 0 || target > 0xFFFF) return dataBytes(record);
                s += asmNumber(uint32_t(target), 4);
                break;
            }
            case O::None: break;
            default:  // R0..R7
                s += 'R';
                s += static_cast<char>('0' + (int(ins.operands[k]) - int(O::R0)));
                break;
        }
    }
    return s;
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
