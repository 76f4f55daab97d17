#include "tests/asm51/dual_source.h"

#include <cctype>

#include "isa51/isa51.h"

namespace ktx::asm51::testing {

namespace {

using isa::Operand;

class Writer {
public:
    explicit Writer(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}

    // Next pseudo-random number in [0, n).
    uint32_t pick(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

    // `v` in one of ASM51's notations, chosen at random.
    std::string num51(uint32_t v) {
        switch (pick(5)) {
            case 0:
                return std::to_string(v);
            case 1:
                return std::to_string(v) + (pick(2) ? "D" : "d");
            case 2: {
                std::string s;
                for (uint32_t x = v; x; x >>= 1) s.insert(s.begin(), char('0' + (x & 1)));
                return (s.empty() ? "0" : s) + "B";
            }
            case 3: {
                std::string s;
                for (uint32_t x = v; x; x >>= 3) s.insert(s.begin(), char('0' + (x & 7)));
                return (s.empty() ? "0" : s) + (pick(2) ? "Q" : "o");
            }
            default:
                return hex(v, pick(2) ? 'H' : 'h');
        }
    }

    // `v` as as31 reads it.
    static std::string num31(uint32_t v) { return hex(v, 'h'); }

    static std::string hex(uint32_t v, char suffix) {
        static const char* digits = "0123456789ABCDEF";
        std::string s;
        for (uint32_t x = v; x; x >>= 4) s.insert(s.begin(), digits[x & 15]);
        if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) s.insert(s.begin(), '0');
        if (suffix == 'h')
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s + suffix;
    }

    // Writes one instruction of opcode `op` at the current address.
    void instruction(uint8_t op, const std::string& label, const std::string& comment) {
        const isa::Instruction& in = isa::instruction(op);
        uint32_t next = addr_ + in.length;
        std::string ours, theirs;
        for (int k = 0; k < in.operandCount(); ++k) {
            std::string a, b;
            operand(in.operands[k], op, next, a, b);
            if (k) {
                ours += ",";
                theirs += ",";
            }
            ours += a;
            theirs += b;
        }
        std::string name(isa::mnemonicName(in.mnemonic));
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string l51 = label.empty() ? "" : label + ":";
        std::string l31 = label.empty() ? "" : lower31(label) + ":";
        d_.asm51 += l51 + "\t" + name + (ours.empty() ? "" : "\t" + ours) + comment + "\n";
        d_.as31 += l31 + "\t" + lower + (theirs.empty() ? "" : " " + theirs) + comment + "\n";
        d_.starts.push_back(static_cast<uint16_t>(addr_));
        d_.opcodes.push_back(op);
        addr_ = next;
        ++d_.lines;
    }

    // A line without code, the same in both texts.
    void plain(const std::string& text) {
        d_.asm51 += text + "\n";
        d_.as31 += text + "\n";
        ++d_.lines;
    }

    uint32_t address() const { return addr_; }
    int lines() const { return d_.lines; }

    DualSource finish() {
        d_.asm51 += "\tEND\n";
        d_.as31 += "\t.end\n";
        ++d_.lines;
        d_.size = addr_;
        return std::move(d_);
    }

    void start() {
        d_.asm51 += "\tORG\t0\n";
        d_.as31 += "\t.org 0\n";
        ++d_.lines;
    }

private:
    static std::string lower31(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    void bitOperand(std::string& ours, std::string& theirs) {
        uint32_t bit = pick(256);
        theirs += num31(bit);
        if (pick(2)) {
            uint32_t byte = bit < 0x80 ? 0x20 + bit / 8 : bit & 0xF8;
            ours += num51(byte) + "." + std::to_string(bit & 7);
        } else {
            ours += num51(bit);
        }
    }

    void operand(Operand o, uint8_t op, uint32_t next, std::string& ours, std::string& theirs) {
        switch (o) {
            case Operand::A:
                ours = "A";
                theirs = "a";
                return;
            case Operand::AB:
                ours = "AB";
                theirs = "ab";
                return;
            case Operand::C:
                ours = "C";
                theirs = "c";
                return;
            case Operand::DPTR:
                ours = "DPTR";
                theirs = "dptr";
                return;
            case Operand::AtDptr:
                ours = "@DPTR";
                theirs = "@dptr";
                return;
            case Operand::AtADptr:
                ours = "@A+DPTR";
                theirs = "@a+dptr";
                return;
            case Operand::AtAPc:
                ours = "@A+PC";
                theirs = "@a+pc";
                return;
            case Operand::AtR0:
                ours = "@R0";
                theirs = "@r0";
                return;
            case Operand::AtR1:
                ours = "@R1";
                theirs = "@r1";
                return;
            case Operand::Direct: {
                uint32_t v = pick(256);
                ours = num51(v);
                theirs = num31(v);
                return;
            }
            case Operand::Imm8: {
                uint32_t v = pick(256);
                ours = "#" + num51(v);
                theirs = "#" + num31(v);
                return;
            }
            case Operand::Imm16:
            case Operand::Addr16: {
                uint32_t v = pick(65536);
                ours = (o == Operand::Imm16 ? "#" : "") + num51(v);
                theirs = (o == Operand::Imm16 ? "#" : "") + num31(v);
                return;
            }
            case Operand::Bit:
                bitOperand(ours, theirs);
                return;
            case Operand::NotBit:
                ours = "/";
                theirs = "/";
                bitOperand(ours, theirs);
                return;
            case Operand::Rel: {
                int off = static_cast<int>(pick(256)) - 128;
                if (static_cast<int>(next) + off < 0) off = static_cast<int>(pick(128));
                uint32_t target = next + off;
                theirs = num31(target);
                int fromHere = static_cast<int>(target) - static_cast<int>(addr_);
                if (pick(2))
                    ours = fromHere < 0 ? "$-" + std::to_string(-fromHere)
                                        : "$+" + std::to_string(fromHere);
                else
                    ours = num51(target);
                return;
            }
            case Operand::Addr11: {
                uint32_t target = (next & 0xF800) | (uint32_t((op >> 5) & 7) << 8) | pick(256);
                ours = num51(target);
                theirs = num31(target);
                return;
            }
            default: {
                int r = static_cast<int>(o) - static_cast<int>(Operand::R0);
                ours = "R" + std::to_string(r);
                theirs = "r" + std::to_string(r);
                return;
            }
        }
    }

    uint32_t state_;
    uint32_t addr_ = 0;
    DualSource d_;
};

}  // namespace

DualSource allOpcodes(uint32_t seed) {
    Writer w(seed);
    w.start();
    for (int op = 0; op < 256; ++op) {
        if (isa::instruction(static_cast<uint8_t>(op)).mnemonic == isa::Mnemonic::Undefined)
            continue;
        w.instruction(static_cast<uint8_t>(op), "", "");
    }
    return w.finish();
}

DualSource longProgram(int lines, uint32_t seed) {
    Writer w(seed);
    w.start();
    int op = 0;
    int label = 0;
    auto nextOpcode = [&] {
        do op = (op + 1) & 0xFF;
        while (isa::instruction(static_cast<uint8_t>(op)).mnemonic == isa::Mnemonic::Undefined);
        return static_cast<uint8_t>(op);
    };
    // Ten-line pattern: five instructions, one labelled and one with a
    // trailing comment, three comment lines and a blank line.
    while (w.address() < 0xFF00 && w.lines() + 11 <= lines) {
        for (int k = 0; k < 10; ++k) {
            switch (k) {
                case 0:
                    w.instruction(nextOpcode(), "L" + std::to_string(label++), "");
                    break;
                case 1:
                case 3:
                case 7:
                    w.instruction(nextOpcode(), "", "");
                    break;
                case 5:
                    w.instruction(nextOpcode(), "", "\t; step " + std::to_string(label));
                    break;
                case 2:
                    w.plain("; compute the next value of the table");
                    break;
                case 6:
                    w.plain("\t\t; keep the carry for the next round");
                    break;
                case 8:
                    w.plain(";---------------------------------------------");
                    break;
                default:
                    w.plain("");
                    break;
            }
        }
    }
    while (w.lines() + 1 < lines) w.plain("; end of the generated program");
    return w.finish();
}

}  // namespace ktx::asm51::testing
