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

std::string sourceLine(const InstructionRecord& record) {
    std::string s = fileLine(record);
    s[kLineWidth + 7] = ']';  // the length digit, column 40
    return s;
}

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
