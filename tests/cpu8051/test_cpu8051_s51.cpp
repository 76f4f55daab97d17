// Differential test: seeded random programs run on our core and on s51 (the
// 8051 simulator of the ucsim package); after every instruction A, B, PSW,
// SP, DPTR, R0-R7 of the bank in use, PC and the machine cycles must agree,
// and the internal RAM must agree at the end.
//
// The programs are valid instruction streams that only branch forward (or
// call one subroutine), so they end. s51 keeps code and external RAM apart
// while the kit has one space: both are loaded with the same image, and a
// program is cut short before it would MOVX-write into its own code or MOVC
// a byte it wrote. It is also cut before @Ri or the stack would leave the
// 128 bytes of internal RAM, which the two simulators treat differently.
//
// Where s51 (0.6.4) departs from the 8051, the programs avoid the case or the
// comparison allows for it, each noted where it is done: PSW.0 after a write
// to PSW, the register bank after CPL, MOV bit,C or JBC on PSW.3/PSW.4, timer
// 1 while timer 0 is in mode 3, and the one-cycle interrupt entry.
//
// Where the MCS-51 user's manual decides against s51, the comparison of a
// program ends at the case: a timer overflow in the last machine cycle of an
// instruction. The 8051 latches the flag at S5P2 of that cycle and polls it
// in the next, so one more instruction completes before the hardware LCALL;
// s51 enters the routine right after the instruction of the overflow.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "isa51/isa51.h"
#include "kit/cpu8051.h"
#include "tests/cpu8051/s51_runner.h"

namespace ktx::kit {
namespace {

using isa::Mnemonic;
using isa::Operand;
using testing::S51Job;
using testing::S51Run;
using testing::S51State;

constexpr uint16_t kSubroutine = 0x0600;
constexpr int kMaxSteps = 160;

enum class Family {
    Alu,         // data moves, arithmetic, logic, bits, forward branches
    Timers,      // the same with timers 0 and 1 running, read and written
    Interrupts,  // the same with timer interrupts, compared up to the first RETI
};

struct Program {
    std::string name;
    std::vector<uint8_t> image;  // from 0000h
    std::array<uint8_t, 128> iram{};
    uint16_t end = 0;  // address of the final SJMP $
};

// One instruction of a program being built; jumps are patched once all
// addresses are known.
struct Planned {
    enum class Jump { None, Rel, Ajmp, Ljmp };
    std::vector<uint8_t> bytes;
    Jump jump = Jump::None;
    int relAt = 0;  // index of the relative byte
    int skip = 0;   // the jump lands this many instructions further on
};

class Generator {
public:
    Generator(uint32_t seed, Family family) : random_(seed), family_(family) {}

    Program make(const std::string& name) {
        std::vector<Planned> code;
        // Interrupt programs start with LJMP 0030h over the vectors.
        const uint16_t origin = family_ == Family::Interrupts ? 0x0030 : 0x0000;
        if (family_ == Family::Interrupts) {
            const bool timer1 = chance(50);
            for (const auto& [reg, value] :
                 {std::pair{0x89, timer1 ? 0x22 : 0x02 - int(below(2))},  // mode 2, or 1
                  {0x8C, byte()},
                  {0x8A, 0x60 + int(below(0x90))},  // first overflow soon
                  {0x8D, byte()},
                  {0x8B, byte()},
                  {0xB8, int(below(2)) << 1 | int(below(2)) << 3},  // PT0, PT1
                  {0xA8, timer1 ? 0x8A : 0x82},                     // EA, ET0 (ET1)
                  {0x88, timer1 ? 0x50 : 0x10}})                    // TR0 (TR1)
                code.push_back({{0x75, uint8_t(reg), uint8_t(value)}});
        }
        if (family_ == Family::Timers) {
            const uint8_t tcon = std::array<uint8_t, 3>{0x10, 0x40, 0x50}[below(3)];
            int tmod = byte() & 0x33;
            // With timer 0 in mode 3, s51 still runs timer 1 under TR1, where
            // the 8051 runs it free: timer 1 is kept in mode 3 (held) then.
            if ((tmod & 3) == 3) tmod |= 0x30;
            for (const auto& [reg, value] : {std::pair{0x89, tmod},
                                             {0x8A, byte()},
                                             {0x8C, byte()},
                                             {0x8B, byte()},
                                             {0x8D, byte()},
                                             {0x88, int(tcon)}})
                code.push_back({{0x75, uint8_t(reg), uint8_t(value)}});
        }
        for (int i = 0; i < 150; ++i) add(code);
        code.push_back({{0x80, 0xFE}});  // SJMP $

        std::vector<uint16_t> at(code.size());
        uint16_t pc = origin;
        for (size_t i = 0; i < code.size(); ++i) {
            at[i] = pc;
            pc = uint16_t(pc + code[i].bytes.size());
        }
        Program p;
        p.name = name;
        p.end = at.back();
        p.image.assign(kSubroutine, 0);
        if (family_ == Family::Interrupts) {
            p.image[0] = 0x02, p.image[1] = 0x00, p.image[2] = 0x30;  // LJMP 0030h
            for (uint16_t vector : {0x000B, 0x001B}) {  // a short routine at each timer vector
                uint16_t a = vector;
                for (int i = 0; i < 3; ++i) {
                    for (uint8_t b : instruction(registerOnlyOpcode()).bytes) p.image[a++] = b;
                }
                p.image[a] = 0x32;  // RETI
            }
        }
        for (size_t i = 0; i < code.size(); ++i) {
            Planned& c = code[i];
            const uint16_t target = at[std::min(code.size() - 1, i + 1 + size_t(c.skip))];
            const uint16_t next = uint16_t(at[i] + c.bytes.size());
            switch (c.jump) {
                case Planned::Jump::Rel:
                    c.bytes[size_t(c.relAt)] = uint8_t(target - next);
                    break;
                case Planned::Jump::Ajmp:
                    c.bytes = {uint8_t(0x01 | ((target >> 8) & 7) << 5), uint8_t(target)};
                    break;
                case Planned::Jump::Ljmp:
                    c.bytes = {0x02, uint8_t(target >> 8), uint8_t(target)};
                    break;
                case Planned::Jump::None:
                    break;
            }
            std::copy(c.bytes.begin(), c.bytes.end(), p.image.begin() + at[i]);
        }
        for (int i = 0; i < 6; ++i) {
            const Planned c = instruction(registerOnlyOpcode());
            p.image.insert(p.image.end(), c.bytes.begin(), c.bytes.end());
        }
        p.image.push_back(0x22);  // RET
        for (size_t a = 0; a < 128; ++a) p.iram[a] = uint8_t(byte());
        for (size_t a : {0, 1, 8, 9, 16, 17, 24, 25}) p.iram[a] &= 0x7F;  // R0, R1 point into RAM
        return p;
    }

private:
    int byte() { return int(random_() & 0xFF); }
    unsigned below(unsigned n) { return unsigned(random_() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }

    uint8_t direct() {
        static constexpr uint8_t kSfrs[] = {0xE0, 0xF0, 0xD0, 0x82, 0x83, 0x90, 0xA0};
        static constexpr uint8_t kTimerSfrs[] = {0x8A, 0x8B, 0x8C, 0x8D, 0x88};
        if (family_ == Family::Timers && chance(15)) return kTimerSfrs[below(5)];
        if (chance(30)) {
            // The interrupt programs, which run more of them, keep PSW out
            // of direct operands: a PSW read after a PSW write meets s51's
            // PSW.0 (above) in A; the other families cover PSW.
            uint8_t sfr = kSfrs[below(std::size(kSfrs))];
            while (family_ == Family::Interrupts && sfr == 0xD0) sfr = kSfrs[below(std::size(kSfrs))];
            return sfr;
        }
        return uint8_t(below(0x80));
    }

    uint8_t bit() {
        static constexpr uint8_t kSfrBytes[] = {0xE0, 0xF0, 0xD0, 0x90};
        if (family_ == Family::Timers && chance(15)) return uint8_t(0x88 + below(8));
        if (chance(40)) return uint8_t(kSfrBytes[below(4)] + below(8));
        return uint8_t(below(0x80));
    }

    Planned instruction(uint8_t op) {
        const isa::Instruction& in = isa::instruction(op);
        Planned p;
        p.skip = int(below(4));
        switch (in.mnemonic) {
            case Mnemonic::ACALL:
                p.bytes = {uint8_t(0x11 | ((kSubroutine >> 8) & 7) << 5), uint8_t(kSubroutine)};
                return p;
            case Mnemonic::LCALL:
                p.bytes = {0x12, kSubroutine >> 8, kSubroutine & 0xFF};
                return p;
            case Mnemonic::AJMP:
                p.bytes = {0x01, 0};
                p.jump = Planned::Jump::Ajmp;
                return p;
            case Mnemonic::LJMP:
                p.bytes = {0x02, 0, 0};
                p.jump = Planned::Jump::Ljmp;
                return p;
            default:
                break;
        }
        p.bytes.push_back(op);
        // s51 does not switch register banks when CPL, MOV bit,C or JBC
        // writes PSW.3 or PSW.4 (SETB and CLR do): those are left out.
        const bool bankBitsOff = op == 0xB2 || op == 0x92 || op == 0x10;
        for (Operand o : in.operands) {
            switch (o) {
                case Operand::Direct:
                    p.bytes.push_back(direct());
                    break;
                case Operand::Imm8:
                    p.bytes.push_back(uint8_t(op == 0x78 || op == 0x79 ? byte() & 0x7F : byte()));
                    break;
                case Operand::Imm16: {  // MOV DPTR: keep MOVX away from the code
                    const unsigned v = 0x1000 + below(0xF000);
                    p.bytes.push_back(uint8_t(v >> 8));
                    p.bytes.push_back(uint8_t(v));
                } break;
                case Operand::Bit:
                case Operand::NotBit: {
                    uint8_t b = bit();
                    while (bankBitsOff && (b == 0xD3 || b == 0xD4)) b = bit();
                    p.bytes.push_back(b);
                } break;
                case Operand::Rel:
                    p.jump = Planned::Jump::Rel;
                    p.relAt = int(p.bytes.size());
                    p.bytes.push_back(0);
                    break;
                default:
                    break;
            }
        }
        return p;
    }

    // Instructions on A, B, C and the working registers only.
    uint8_t registerOnlyOpcode() {
        for (;;) {
            const uint8_t op = uint8_t(byte());
            const isa::Instruction& in = isa::instruction(op);
            bool ok = in.mnemonic != Mnemonic::RET && in.mnemonic != Mnemonic::RETI;
            for (Operand o : in.operands) {
                ok = ok && (o == Operand::None || o == Operand::A || o == Operand::AB ||
                            o == Operand::C || o == Operand::Imm8 ||
                            (o >= Operand::R0 && o <= Operand::R7));
            }
            if (ok) return op;
        }
    }

    void add(std::vector<Planned>& code) {
        if (family_ == Family::Timers && chance(25)) {
            const uint8_t timer = uint8_t(0x8A + below(4));
            switch (below(6)) {
                case 0:
                    code.push_back({{0xE5, timer}});
                    break;  // MOV A,Tx
                case 1:
                    code.push_back({{uint8_t(0xA8 + below(8)), timer}});
                    break;  // MOV Rn,Tx
                case 2:
                    code.push_back({{0x75, timer, uint8_t(byte())}});
                    break;  // MOV Tx,#
                case 3:
                    code.push_back({{0x05, timer}});
                    break;  // INC Tx
                case 4:
                    code.push_back(
                        {{uint8_t(0xC2 + 0x10 * below(2)), uint8_t(0x8C + 2 * below(2))}});
                    break;
                default:
                    code.push_back(instruction(0x10));
                    code.back().bytes[1] = uint8_t(0x8D + 2 * below(2));
            }
            return;
        }
        uint8_t op;
        do {
            op = uint8_t(byte());
        } while (op == 0x22 || op == 0x32 || op == 0x73);  // RET, RETI, JMP @A+DPTR
        const isa::Instruction& in = isa::instruction(op);
        const bool movx = in.mnemonic == Mnemonic::MOVX;
        if (!movx &&
            (in.operands[0] == Operand::AtR0 || in.operands[1] == Operand::AtR0 ||
             in.operands[0] == Operand::AtR1 || in.operands[1] == Operand::AtR1) &&
            chance(70))
            code.push_back({{uint8_t(0x78 + (op & 1)), uint8_t(below(0x80))}});  // MOV Ri,#
        if ((op == 0xF2 || op == 0xF3) && chance(70))
            code.push_back({{0x75, 0xA0, uint8_t(0x10 + below(0xF0))}});  // MOV P2,#
        if (op == 0xF0 && chance(70)) code.push_back(instruction(0x90));  // MOV DPTR,#
        code.push_back(instruction(op));
    }

    std::mt19937 random_;
    Family family_;
};

// Whether the instruction at PC may run without leaving what both
// simulators model alike; MOVX writes are recorded in `written`.
bool safeToRun(Cpu8051& cpu, std::vector<bool>& written, size_t imageSize) {
    const auto& mem = cpu.memory();
    const uint16_t pc = cpu.pc();
    const uint8_t op = mem[pc];
    const isa::Instruction& in = isa::instruction(op);
    for (int i = 0; i < in.length; ++i)
        if (written[uint16_t(pc + i)]) return false;
    const uint8_t sp = cpu.sp();
    for (Operand o : in.operands) {
        if ((o == Operand::AtR0 || o == Operand::AtR1) && in.mnemonic != Mnemonic::MOVX &&
            cpu.reg(o == Operand::AtR1) >= 0x80)
            return false;
    }
    switch (in.mnemonic) {
        case Mnemonic::PUSH:
            return sp < 0x7F;
        case Mnemonic::ACALL:
        case Mnemonic::LCALL:
            return sp < 0x7E;
        case Mnemonic::POP:
            return sp >= 1 && sp <= 0x7F;
        case Mnemonic::RET:
            return sp >= 2 && sp <= 0x7F;
        default:
            break;
    }
    if (op == 0xF0 || op == 0xF2 || op == 0xF3) {
        const uint16_t addr =
            op == 0xF0 ? cpu.dptr() : uint16_t(cpu.readDirect(sfr::P2) << 8 | cpu.reg(op & 1));
        if (addr < imageSize) return false;
        written[addr] = true;
    }
    if (op == 0x83 && written[uint16_t(pc + 1 + cpu.acc())]) return false;
    if (op == 0x93 && written[uint16_t(cpu.dptr() + cpu.acc())]) return false;
    return true;
}

S51State stateOf(Cpu8051& cpu, unsigned cycles) {
    S51State s;
    s.a = cpu.acc();
    s.b = cpu.b();
    s.psw = cpu.psw();
    s.sp = cpu.sp();
    s.dptr = cpu.dptr();
    s.pc = cpu.pc();
    for (int n = 0; n < 8; ++n) s.r[size_t(n)] = cpu.reg(n);
    s.cycles = cycles;
    return s;
}

std::string describe(const S51State& s) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "PC=%04X A=%02X B=%02X PSW=%02X SP=%02X DPTR=%04X R=%02X %02X %02X %02X %02X "
                  "%02X %02X %02X cycles=%u",
                  s.pc, s.a, s.b, s.psw, s.sp, s.dptr, s.r[0], s.r[1], s.r[2], s.r[3], s.r[4],
                  s.r[5], s.r[6], s.r[7], s.cycles);
    return buf;
}

// PSW.0 follows ACC at every cycle on the 8051; after an instruction that
// writes PSW, s51 shows the written bit until ACC next changes. A difference
// in that bit alone is accepted when ours is the parity of A.
bool sameState(const S51State& ours, const S51State& s51) {
    const bool pswAgrees = ours.psw == s51.psw || ((ours.psw ^ s51.psw) == 0x01 &&
                                                   (ours.psw & 1) == (std::popcount(ours.a) & 1));
    return ours.a == s51.a && ours.b == s51.b && pswAgrees && ours.sp == s51.sp &&
           ours.dptr == s51.dptr && ours.pc == s51.pc && ours.r == s51.r &&
           ours.cycles == s51.cycles;
}

std::string instructionAt(const std::vector<uint8_t>& image, uint16_t pc) {
    const uint8_t op = pc < image.size() ? image[pc] : 0;
    const isa::Instruction& in = isa::instruction(op);
    std::ostringstream out;
    out << std::hex << std::uppercase << pc << ":";
    for (int i = 0; i < in.length; ++i)
        out << " " << unsigned(size_t(pc + i) < image.size() ? image[size_t(pc + i)] : 0);
    out << " (" << in.text << ")";
    return out.str();
}

struct OurRun {
    std::vector<S51State> steps;
    std::vector<uint16_t> pcs;  // address of each instruction run
    std::array<uint8_t, 128> iram{};
    int interrupts = 0;
};

// s51's "step" runs an instruction and, when an interrupt is then due, also
// enters it and runs the routine's first instruction; it charges one cycle
// for the entry where the 8051 takes two (a generated LCALL). Our steps are
// grouped the same way and the cycle is allowed for. As s51's timers then
// lag ours by a cycle, the comparison ends with the first RETI.
OurRun runOnOurCore(const Program& p) {
    auto memory = std::make_unique<Cpu8051::Memory>();
    std::copy(p.image.begin(), p.image.end(), memory->begin());
    Cpu8051 cpu(*memory);
    for (unsigned a = 0; a < 128; ++a) cpu.writeIndirect(uint8_t(a), p.iram[a]);
    std::vector<bool> written(65536);
    OurRun run;
    while (int(run.steps.size()) < kMaxSteps && cpu.pc() != p.end &&
           safeToRun(cpu, written, p.image.size())) {
        const uint16_t pc = cpu.pc();
        for (unsigned a = 0; a < 128; ++a) run.iram[a] = cpu.readIndirect(uint8_t(a));
        int cycles = cpu.step();
        // A request latched in the instruction's last cycle: s51 answers it
        // at once, the 8051 after one more instruction. The comparison
        // ends before this step (the RAM as it was before it).
        if (cpu.interruptLatchedLate()) return run;
        if (cpu.interruptPending()) {
            if (cpu.sp() >= 0x7E) break;  // the return address would leave the RAM
            cycles += cpu.step() - 1;     // the entry, as s51 counts it
            cycles += cpu.step();         // the routine's first instruction
            ++run.interrupts;
        }
        run.pcs.push_back(pc);
        run.steps.push_back(stateOf(cpu, unsigned(cycles)));
        if (run.interrupts > 0 && (cpu.lastOpcode() == 0x32 || cpu.interruptPending())) break;
    }
    for (unsigned a = 0; a < 128; ++a) run.iram[a] = cpu.readIndirect(uint8_t(a));
    return run;
}

TEST(Cpu8051AgainstS51, RandomProgramsAgreeInstructionByInstruction) {
    const auto s51 = testing::findS51();
    if (!s51) GTEST_SKIP() << "s51 (Debian package sdcc-ucsim) is not installed";

    std::vector<Program> programs;
    for (uint32_t seed = 1; seed <= 32; ++seed)
        programs.push_back(Generator(seed, Family::Alu).make("alu seed " + std::to_string(seed)));
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        programs.push_back(
            Generator(1000 + seed, Family::Timers).make("timers seed " + std::to_string(seed)));
    }
    // Most interrupt programs end early, at an overflow in an instruction's
    // last cycle (see above): enough of them to compare interrupts taken.
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        programs.push_back(Generator(2000 + seed, Family::Interrupts)
                               .make("interrupts seed " + std::to_string(seed)));
    }

    std::vector<OurRun> ours;
    std::vector<S51Job> jobs;
    for (const Program& p : programs) {
        ours.push_back(runOnOurCore(p));
        jobs.push_back({p.image, p.iram, int(ours.back().steps.size())});
    }
    std::string error;
    const std::vector<S51Run> theirs = testing::runOnS51(*s51, jobs, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(theirs.size(), programs.size());

    size_t compared = 0;
    int interrupts = 0;
    for (size_t i = 0; i < programs.size(); ++i) {
        interrupts += ours[i].interrupts;
        SCOPED_TRACE(programs[i].name);
        const OurRun& our = ours[i];
        const S51Run& their = theirs[i];
        ASSERT_EQ(their.steps.size(), our.steps.size());
        bool agree = true;
        for (size_t s = 0; s < our.steps.size() && agree; ++s) {
            agree = sameState(our.steps[s], their.steps[s]);
            EXPECT_TRUE(agree) << "step " << s << " at "
                               << instructionAt(programs[i].image, our.pcs[s])
                               << "\n ours: " << describe(our.steps[s])
                               << "\n  s51: " << describe(their.steps[s]) << "\n after "
                               << (s ? instructionAt(programs[i].image, our.pcs[s - 1]) : "start")
                               << (s ? "\n       " + describe(our.steps[s - 1]) : "");
            ++compared;
        }
        for (size_t a = 0; a < 128 && agree; ++a) {
            agree = their.iram[a] == our.iram[a];
            EXPECT_TRUE(agree) << "internal RAM " << std::hex << a << ": ours " << int(our.iram[a])
                               << ", s51 " << their.iram[a];
        }
    }
    // Guard against programs cut so short that nothing is compared.
    EXPECT_GT(compared, programs.size() * kMaxSteps / 4);
    EXPECT_GE(interrupts, 8);
    RecordProperty("compared_steps", int(compared));
    RecordProperty("interrupts", interrupts);
}

}  // namespace
}  // namespace ktx::kit
