#include "tests/asm51/dual_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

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

namespace ktx::asm51::testing {

namespace {

// Writes a program the way people write them, in both syntaxes at once:
// modules of a routine with its EQUs, loops, bit work on the SFRs, calls
// between modules, tables of bytes, strings and words, comments and blank
// lines. Operands mix number notations and expressions.
class ProgramWriter {
public:
    explicit ProgramWriter(uint32_t seed) : state_(seed * 2246822519u + 3266489917u) {}

    uint32_t pick(uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

    // One line in each syntax; `bytes` of code.
    void line(const std::string& ours, const std::string& theirs, uint32_t bytes = 0) {
        d_.asm51 += ours + "\n";
        d_.as31 += theirs + "\n";
        ++d_.lines;
        d_.size += bytes;
    }
    void same(const std::string& text) { line(text, text); }

    int lineCount() const { return d_.lines; }

    // `v` (0..255) as ASM51 and as as31 read it, in a notation drawn at random.
    std::pair<std::string, std::string> number(uint32_t v) {
        switch (pick(4)) {
            case 0:
                return {std::to_string(v), std::to_string(v)};
            case 1: {
                std::string b;
                for (int k = 7; k >= 0; --k) b += char('0' + ((v >> k) & 1));
                return {b + "B", b + "b"};
            }
            case 2: {
                char o[8];
                std::snprintf(o, sizeof o, "%o", v);
                return {std::string(o) + "Q", std::string(o) + "o"};
            }
            default: {
                char h[8];
                std::snprintf(h, sizeof h, "0%02XH", v);
                return {h, h};
            }
        }
    }

    void module(int m) {
        const std::string n = std::to_string(m);
        // ASM51 does not mind the case of names; some modules are written in lower case.
        const bool lower = pick(4) == 0;
        auto kw = [&](std::string s) {
            if (lower)
                for (char& c : s)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        const std::string rot = "ROT_" + n, tab = "TAB_" + n, lim = "LIM_" + n, var = "VAR_" + n,
                          rec = "REC_" + n, led = "LED_" + n, buf = "BUF_" + n, pas = "PASSO_" + n,
                          l1 = "L1_" + n, l2 = "L2_" + n, l3 = "L3_" + n, l4 = "L4_" + n;
        const uint32_t reload = 1000 + (m * 37u) % 50000;
        const int reg = 2 + static_cast<int>(pick(6));
        const std::string bit = std::to_string(pick(8));
        const std::string port = std::to_string(1 + pick(3));
        same(";------------------------------------------------------------");
        same("; Módulo " + n + ": a rotina " + rot + " percorre a tabela " + tab + ",");
        same("; guarda os valores a partir de " + buf + " e acende o LED de P" + port + "." + bit);
        same("; quando a contagem passa do limite " + lim + ".");
        same(";------------------------------------------------------------");
        same("");
        // Definitions: numbers, addresses of variables and of a bit.
        auto define = [&](const std::string& name, const std::string& ours,
                          const std::string& theirs, const std::string& comment) {
            line(kw(name) + "\t" + kw(ours) + "\t\t; " + comment,
                 "\t.equ\t" + name + ", " + theirs);
        };
        define(lim, "EQU\t10+" + std::to_string((m * 7) % 200),
               "10+" + std::to_string((m * 7) % 200), "limite da contagem");
        define(pas, "EQU\t(" + n + " MOD 7)+1", "(" + n + "%7)+1", "passo");
        define(rec, "EQU\t65536-" + std::to_string(reload), "65536-" + std::to_string(reload),
               "recarga do timer");
        define(var, "DATA\t30H+" + std::to_string(m % 64), "30h+" + std::to_string(m % 64),
               "variável na RAM interna");
        define(buf, "IDATA\t" + var + "+1", var + "+1", "início do buffer");
        define("TAXA_" + n, "EQU\t0FDH", "0fdh", "9600 bps a 11,0592 MHz");
        line(kw(led) + "\t" + kw("BIT\tP" + port + "." + bit) + "\t\t; LED do módulo",
             "\t.flag\t" + led + ", P" + port + "." + bit);
        same("");
        auto instr = [&](const std::string& label, const std::string& ours,
                         const std::string& theirs, uint32_t bytes, const std::string& comment) {
            std::string c = comment.empty() ? "" : "\t; " + comment;
            line((label.empty() ? "" : kw(label) + ":") + "\t" + kw(ours) + c,
                 (label.empty() ? "" : label + ":") + "\t" + theirs, bytes);
        };
        const std::string r = std::to_string(reg);
        instr(rot, "MOV\tA,#" + lim, "mov\ta,#" + lim, 2, "valor inicial");
        instr("", "MOV\t" + var + ",A", "mov\t" + var + ",a", 2, "");
        instr("", "MOV\tR" + r + ",#LOW(" + rec + ")", "mov\tr" + r + ",#(" + rec + ")&255", 2,
              "parte baixa da recarga");
        instr("", "MOV\tTH0,#HIGH(" + rec + ")", "mov\tTH0,#(" + rec + ")/256", 3, "parte alta");
        instr("", "MOV\tR0,#" + buf, "mov\tr0,#" + buf, 2, "");
        instr("", "MOV\tDPTR,#" + tab, "mov\tdptr,#" + tab, 3, "");
        same("; laço: copia a tabela para o buffer");
        instr(l1, "CLR\tA", "clr\ta", 1, "");
        instr("", "MOVC\tA,@A+DPTR", "movc\ta,@a+dptr", 1, "lê um byte da tabela");
        instr("", "JZ\t" + l2, "jz\t" + l2, 2, "o zero encerra a tabela");
        instr("", "ADD\tA,#" + pas + "*2", "add\ta,#" + pas + "*2", 2, "soma o deslocamento");
        instr("", "MOV\t@R0,A", "mov\t@r0,a", 1, "");
        instr("", "INC\tDPTR", "inc\tdptr", 1, "");
        instr("", "DJNZ\tR" + r + "," + l1, "djnz\tr" + r + "," + l1, 2, "");
        same("; compara com o limite e mostra no LED");
        instr(l2, "CJNE\tA,#" + lim + "-1," + l3, "cjne\ta,#" + lim + "-1," + l3, 3, "");
        instr("", "SETB\t" + led, "setb\t" + led, 2, "acende o LED");
        instr("", "SJMP\t" + l4, "sjmp\t" + l4, 2, "");
        instr(l3, "CLR\t" + led, "clr\t" + led, 2, "apaga o LED");
        if (pick(3) == 0) {
            instr("", "JNB\tTI,$", "jnb\tTI,*", 3, "espera a serial");
            instr("", "CLR\tTI", "clr\tTI", 2, "");
        }
        auto [mo, mt] = number(pick(256));
        instr("", "ORL\tA,#" + mo, "orl\ta,#" + mt, 2, "");
        instr("", "ANL\t" + var + ",#0FH", "anl\t" + var + ",#0fh", 3, "");
        if (pick(3) == 0) {
            instr("", "MOV\tB,#" + pas, "mov\tB,#" + pas, 3, "");
            instr("", "MUL\tAB", "mul\tab", 1, "");
        }
        instr("", "SUBB\tA,#" + lim + "/2", "subb\ta,#" + lim + "/2", 2, "");
        // A routine of this module or of one of the five before it.
        std::string other = "ROT_" + std::to_string(m - static_cast<int>(pick(std::min(m, 5) + 1)));
        instr(l4, "LCALL\t" + other, "lcall\t" + other, 3, "a rotina de outro módulo");
        instr("", "INC\t" + var, "inc\t" + var, 2, "");
        instr("", "RET", "ret", 1, "");
        same("");
        same("; Tabela do módulo " + n + " (termina em 0)");
        std::string ours = "DB\t", theirs = ".db\t";
        for (int k = 0; k < 3; ++k) {
            auto [v, w] = number(1 + pick(255));
            ours += (k ? "," : "") + v;
            theirs += (k ? ", " : "") + w;
        }
        line(kw(tab) + ":\t" + kw(ours) + ",0", tab + ":\t" + theirs + ", 0", 4);
        if (pick(3) == 0) {
            std::string text = "M" + n;
            line("\t" + kw("DB") + "\t'" + text + "',0", "\t.db\t\"" + text + "\", 0",
                 static_cast<uint32_t>(text.size() + 1));
        } else {
            line("\t" + kw("DW") + "\t" + rot + "," + tab + "+2",
                 "\t.dw\t" + rot + ", " + tab + "+2", 4);
        }
        same("");
    }

    DualSource finish() {
        line("\tEND", "\t.end");
        return std::move(d_);
    }

private:
    uint32_t state_;
    DualSource d_;
};

}  // namespace

DualSource realisticProgram(int lines, uint32_t seed) {
    ProgramWriter w(seed);

    w.line("$TITLE(programa de exemplo)", "; programa de exemplo");
    w.same("; Um programa longo escrito como os alunos escrevem: sem $MOD51,");
    w.same("; com comentários em português, tabelas e constantes.");
    w.line("\tORG\t0", "\t.org\t0");
    w.line("\tLJMP\tROT_0", "\tljmp\tROT_0", 3);
    w.line("\tORG\t30H", "\t.org\t30h");
    // Modules of about 45 lines and 55 code bytes, then comment lines up to
    // the length asked for.
    for (int m = 0; m == 0 || w.lineCount() + 60 < lines; ++m) w.module(m);
    while (w.lineCount() + 1 < lines) w.same("; fim do programa");
    return w.finish();
}

}  // namespace ktx::asm51::testing
