// Instruction encoding: the lookup built from the shared instruction table,
// operand parsing and checking, and the bytes of instructions and generic
// jumps.
#include <algorithm>

#include "asm51/assembler.h"
#include "asm51/keywords.h"

namespace ktx::asm51::detail {

namespace {

// ---------------------------------------------------------------------------
// Instruction lookup built from the shared table

uint32_t formKey(int mnemonic, Cls a, Cls b, Cls c) {
    return (uint32_t(mnemonic) << 24) | (uint32_t(a) << 16) | (uint32_t(b) << 8) | uint32_t(c);
}

class InstructionIndex {
public:
    InstructionIndex() {
        for (const isa::Instruction& in : isa::instructions()) {
            if (in.mnemonic == isa::Mnemonic::Undefined) continue;
            uint32_t key = formKey(int(in.mnemonic), classOf(in.operands[0]),
                                   classOf(in.operands[1]), classOf(in.operands[2]));
            size_t i = slotOf(key);
            while (keys_[i] != 0 && keys_[i] != key) i = (i + 1) & (kSlots - 1);
            // AJMP and ACALL have eight opcodes, one per page bit pattern: keep the first.
            if (keys_[i] == key) continue;
            keys_[i] = key;
            opcodes_[i] = in.opcode;
        }
    }
    // Opcode for a mnemonic and operand classes; -1 when there is none.
    int find(int mnemonic, Cls a, Cls b, Cls c) const {
        uint32_t key = formKey(mnemonic, a, b, c);
        for (size_t i = slotOf(key);; i = (i + 1) & (kSlots - 1)) {
            if (keys_[i] == key) return opcodes_[i];
            if (keys_[i] == 0) return -1;
        }
    }

private:
    // An open-addressing table, a quarter full (a key is never 0: the
    // mnemonic is not).
    static constexpr size_t kSlots = 1024;
    static size_t slotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 22; }
    std::array<uint32_t, kSlots> keys_{};
    std::array<uint8_t, kSlots> opcodes_{};
};

const InstructionIndex& instructionIndex() {
    static const InstructionIndex index;
    return index;
}

int tableOpcode(isa::Mnemonic m) {
    return instructionIndex().find(int(m), Cls::Expr, Cls::None, Cls::None);
}

}  // namespace

std::string registerText(int cls) {
    if (cls >= int(Cls::R0) && cls <= int(Cls::R7)) return "R" + std::to_string(cls - int(Cls::R0));
    switch (static_cast<Cls>(cls)) {
        case Cls::A:
            return "A";
        case Cls::AB:
            return "AB";
        case Cls::C:
            return "C";
        case Cls::DPTR:
            return "DPTR";
        default:
            return "?";
    }
}

namespace {

const char* operandName(isa::Operand o) {
    using isa::Operand;
    switch (o) {
        case Operand::A:
            return "A";
        case Operand::AB:
            return "AB";
        case Operand::C:
            return "C";
        case Operand::DPTR:
            return "DPTR";
        case Operand::AtDptr:
            return "@DPTR";
        case Operand::AtADptr:
            return "@A+DPTR";
        case Operand::AtAPc:
            return "@A+PC";
        case Operand::AtR0:
        case Operand::AtR1:
            return "@Ri";
        case Operand::Direct:
            return "direct";
        case Operand::Imm8:
            return "#data";
        case Operand::Imm16:
            return "#data16";
        case Operand::Bit:
            return "bit";
        case Operand::NotBit:
            return "/bit";
        case Operand::Rel:
            return "rel";
        case Operand::Addr11:
            return "addr11";
        case Operand::Addr16:
            return "addr16";
        case Operand::None:
            return "";
        default:
            return "Rn";  // R0..R7
    }
}

}  // namespace

Cls classOf(isa::Operand o) {
    using isa::Operand;
    switch (o) {
        case Operand::None:
            return Cls::None;
        case Operand::A:
            return Cls::A;
        case Operand::AB:
            return Cls::AB;
        case Operand::C:
            return Cls::C;
        case Operand::DPTR:
            return Cls::DPTR;
        case Operand::AtDptr:
            return Cls::AtDptr;
        case Operand::AtADptr:
            return Cls::AtADptr;
        case Operand::AtAPc:
            return Cls::AtAPc;
        case Operand::AtR0:
            return Cls::AtR0;
        case Operand::AtR1:
            return Cls::AtR1;
        case Operand::Imm8:
        case Operand::Imm16:
            return Cls::Imm;
        case Operand::NotBit:
            return Cls::NotBit;
        case Operand::Direct:
        case Operand::Bit:
        case Operand::Rel:
        case Operand::Addr11:
        case Operand::Addr16:
            return Cls::Expr;
        default:
            return static_cast<Cls>(int(Cls::R0) + int(o) - int(Operand::R0));
    }
}

void Assembler::parseInstruction(uint32_t idx, int mnemonic, size_t pos) {
    // Split the operands at top-level commas.
    size_t bounds[4][2];
    int n = 0;
    if (pos < toks_.size()) {
        int paren = 0;
        size_t start = pos;
        for (size_t i = pos; i <= toks_.size(); ++i) {
            bool endHere = i == toks_.size();
            if (!endHere && toks_[i].kind == Tok::Punct) {
                if (toks_[i].punct == '(') ++paren;
                if (toks_[i].punct == ')') --paren;
            }
            if (endHere || (paren == 0 && toks_[i].kind == Tok::Punct && toks_[i].punct == ',')) {
                if (n == 3) {
                    stmts_[idx].kind = Kind::Bad;
                    return parseError(idx, message(Msg::OperandsTooMany));
                }
                bounds[n][0] = start;
                bounds[n][1] = i;
                ++n;
                start = i + 1;
            }
        }
    }
    Cls cls[3] = {Cls::None, Cls::None, Cls::None};
    std::array<ExprRef, 3> ex{};
    for (int k = 0; k < n; ++k) {
        if (!parseOperand(idx, bounds[k][0], bounds[k][1], cls[k], ex[k])) {
            stmts_[idx].kind = Kind::Bad;
            return;
        }
    }
    Stmt& s = stmts_[idx];
    s.first = static_cast<uint32_t>(operands_.size());
    s.count = static_cast<uint16_t>(n);
    operands_.insert(operands_.end(), ex.begin(), ex.begin() + n);
    if (n == 1 && cls[0] == Cls::Expr &&
        (mnemonic == kCall || mnemonic == int(isa::Mnemonic::JMP))) {
        s.kind = mnemonic == kCall ? Kind::Call : Kind::Jump;
        return;
    }
    int opcode = mnemonic == kCall ? -1 : instructionIndex().find(mnemonic, cls[0], cls[1], cls[2]);
    if (opcode < 0) {
        s.kind = Kind::Bad;
        return parseError(idx, operandHint(mnemonic, cls, n));
    }
    s.kind = Kind::Instr;
    s.opcode = static_cast<uint8_t>(opcode);
}

std::string Assembler::operandHint(int mnemonic, const Cls* cls, int n) const {
    if (mnemonic == kCall) return message(Msg::OperandsCall);
    std::string name(isa::mnemonicName(static_cast<isa::Mnemonic>(mnemonic)));
    std::vector<std::string> all, sameFirst;
    for (const isa::Instruction& in : isa::instructions()) {
        if (int(in.mnemonic) != mnemonic) continue;
        std::string form;
        for (int k = 0; k < in.operandCount(); ++k) {
            if (k) form += ",";
            form += operandName(in.operands[k]);
        }
        if (std::find(all.begin(), all.end(), form) != all.end()) continue;
        all.push_back(form);
        if (n > 0 && classOf(in.operands[0]) == cls[0]) sameFirst.push_back(form);
    }
    if (mnemonic == int(isa::Mnemonic::JMP)) all.push_back("addr");
    const std::vector<std::string>& shown = all.size() > 8 && !sameFirst.empty() ? sameFirst : all;
    std::string msg = message(Msg::OperandsInvalid, {name});
    if (shown.size() == 1 && shown[0].empty()) {
        msg += messageText(Msg::OperandsNone);
    } else if (shown.size() <= 8) {
        std::string forms;
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i) forms += messageText(Msg::OperandsOr);
            forms += shown[i];
        }
        msg += message(Msg::OperandsTakes, {forms});
    }
    // A register written where its direct address was meant.
    for (int k = 0; k < n; ++k) {
        if (cls[k] != Cls::A && (cls[k] < Cls::R0 || cls[k] > Cls::R7)) continue;
        Cls alt[3] = {cls[0], cls[1], cls[2]};
        alt[k] = Cls::Expr;
        if (instructionIndex().find(mnemonic, alt[0], alt[1], alt[2]) >= 0) {
            msg += messageText(cls[k] == Cls::A ? Msg::OperandsUseAcc : Msg::OperandsUseAr);
            break;
        }
    }
    return msg;
}

bool Assembler::parseOperand(uint32_t idx, size_t b, size_t e, Cls& cls, ExprRef& ex) {
    if (b == e) {
        parseError(idx, message(Msg::OperandMissing));
        return false;
    }
    const Token& t = toks_[b];
    // The register a token names: a register's own name, or a name that EQU
    // or SET gave to one on an earlier line.
    auto regOf = [&](size_t i) -> int {
        if (i >= e || toks_[i].kind != Tok::Ident) return -1;
        if (const Keyword* k = keywordOf(toks_[i])) return k->cat == Cat::Register ? k->id : -1;
        int32_t sym = symbolFor(toks_[i].text, toks_[i].hash, currentMod51_);
        return symbols_[sym].registerName;
    };
    if (t.kind == Tok::Punct && (t.punct == '#' || t.punct == '/')) {
        cls = t.punct == '#' ? Cls::Imm : Cls::NotBit;
        if (b + 1 == e) {
            parseError(idx, message(Msg::OperandValueMissing, {t.text}));
            return false;
        }
        return parseExpression(idx, b + 1, e, ex);
    }
    if (t.kind == Tok::Punct && t.punct == '@') {
        int r = regOf(b + 1);
        if (e - b == 2 && r == int(Cls::R0))
            cls = Cls::AtR0;
        else if (e - b == 2 && r == int(Cls::R1))
            cls = Cls::AtR1;
        else if (e - b == 2 && r == int(Cls::DPTR))
            cls = Cls::AtDptr;
        else if (e - b == 4 && r == int(Cls::A) && toks_[b + 2].kind == Tok::Punct &&
                 toks_[b + 2].punct == '+' && regOf(b + 3) == int(Cls::DPTR))
            cls = Cls::AtADptr;
        else if (e - b == 4 && r == int(Cls::A) && toks_[b + 2].kind == Tok::Punct &&
                 toks_[b + 2].punct == '+' && regOf(b + 3) == kPcRegister)
            cls = Cls::AtAPc;
        else if (e - b == 2 && r >= int(Cls::R2) && r <= int(Cls::R7)) {
            parseError(idx, message(Msg::OperandOnlyR0R1));
            return false;
        } else {
            parseError(idx, message(Msg::OperandBadIndirect));
            return false;
        }
        return true;
    }
    if (e - b == 1 && t.kind == Tok::Ident && !keywordOf(t)) {
        // A single name, the commonest operand: a register's other name, or
        // a symbol held in place without the expression parser.
        int32_t sym = symbolFor(t.text, t.hash, currentMod51_);
        if (symbols_[sym].registerName >= 0) {
            cls = static_cast<Cls>(symbols_[sym].registerName);
        } else {
            cls = Cls::Expr;
            ex.begin = static_cast<uint32_t>(sym);
            ex.count = kInlineNode | static_cast<uint32_t>(Op::Sym);
        }
        return true;
    }
    int r = regOf(b);
    if (e - b == 1 && r >= 0) {
        if (r == kPcRegister) {
            parseError(idx, message(Msg::OperandPc));
            return false;
        }
        cls = static_cast<Cls>(r);
        return true;
    }
    cls = Cls::Expr;
    return parseExpression(idx, b, e, ex);
}

void Assembler::relError(uint32_t target, uint32_t next) {
    long dist = long(target) - long(next);
    long over = dist > 0 ? dist - 127 : -128 - dist;
    long away = dist > 0 ? dist : -dist;
    error(message(
        Msg::RelTooFar,
        {decimal(over), messageText(over == 1 ? Msg::RelByte : Msg::RelBytes), hexWord(target),
         decimal(away), messageText(dist > 0 ? Msg::RelAhead : Msg::RelBack)}));
}

bool Assembler::encodeOperand(isa::Operand kind, const ExprRef& ex, uint32_t next, uint8_t* out,
                              int& n, uint8_t& opcode) {
    using isa::Operand;
    Value v = eval(ex);
    bool usable = v.known && !v.failed;
    uint32_t x = usable ? v.v : 0;
    if (usable && v.bit && kind != Operand::Bit && kind != Operand::NotBit) {
        error(message(Msg::OperandBitHere));
        x = 0;
        usable = false;
    }
    switch (kind) {
        case Operand::Direct:
            if (usable && x > 0xFF) {
                error(message(Msg::DirectRange, {hexValue(x)}));
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Bit:
        case Operand::NotBit:
            if (usable && x > 0xFF) {
                error(message(Msg::BitRange, {hexValue(x)}));
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Imm8:
            if (usable && !fitsByte(x)) {
                error(message(Msg::ImmByteRange, {hexValue(x), signedDecimal(x)}));
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Imm16:
            if (usable && !fitsWord(x)) {
                error(message(Msg::ImmWordRange, {hexValue(x), signedDecimal(x)}));
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x >> 8);
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Addr16:
            if (usable && x > 0xFFFF) {
                error(message(Msg::CodeAddressRange, {hexValue(x)}));
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x >> 8);
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Rel: {
            if (usable && x > 0xFFFF) {
                error(message(Msg::CodeAddressRange, {hexValue(x)}));
                usable = false;
            }
            long dist = long(x) - long(next);
            if (usable && (dist < -128 || dist > 127)) {
                relError(x, next);
                dist = 0;
            }
            out[n++] = static_cast<uint8_t>(usable ? dist : 0);
            break;
        }
        case Operand::Addr11: {
            uint32_t page = next & 0xF800;
            if (usable && x > 0xFFFF) {
                error(message(Msg::CodeAddressRange, {hexValue(x)}));
                x = page;
            } else if (usable && (x & 0xF800) != page) {
                bool call = isa::instruction(opcode).mnemonic == isa::Mnemonic::ACALL;
                error(message(
                    Msg::PageOutside,
                    {call ? "ACALL" : "AJMP", hexWord(x), hexWord(page), hexWord(page + 0x7FF),
                     messageText(call ? Msg::PageUseLcall : Msg::PageUseLjmp)}));
                x = page;
            }
            opcode = static_cast<uint8_t>((opcode & 0x1F) | ((x >> 3) & 0xE0));
            out[n++] = static_cast<uint8_t>(x);
            break;
        }
        default:
            break;
    }
    return usable;
}

void Assembler::emitInstruction(Stmt& s) {
    if (seg_ != SymType::Code) {
        error(message(Msg::InstructionOutsideCode));
        return;
    }
    const isa::Instruction& in = isa::instruction(s.opcode);
    uint8_t buf[3] = {s.opcode, 0, 0};
    uint8_t opcode = s.opcode;
    int n = 1;
    uint32_t next = s.addr + in.length;
    for (uint32_t k = 0; k < s.count; ++k) {
        if (isa::operandBytes(in.operands[k]) > 0)
            encodeOperand(in.operands[k], operand(s, k), next, buf, n, opcode);
    }
    buf[0] = opcode;
    if (s.opcode == isa::kMovDirectDirect) std::swap(buf[1], buf[2]);
    s.codeLen = in.length;
    code_.insert(code_.end(), buf, buf + in.length);
    advance(in.length);
}

void Assembler::emitJump(Stmt& s) {
    bool call = s.kind == Kind::Call;
    Value v = eval(operand(s));
    uint32_t next = s.addr + 2;
    // A target past 0FFFFH is reported when the instruction is encoded.
    bool usable = v.known && !v.failed && v.v <= 0xFFFF;
    s.targetKnown = usable;
    s.value = v.v;
    long dist = long(v.v) - long(next);
    bool shortFits = !call && usable && dist >= -128 && dist <= 127;
    bool pageFits = usable && (v.v & 0xF800) == (next & 0xF800);
    if (usable && !shortFits && !pageFits && !s.jumpLong) {
        s.jumpLong = true;
        changed_ = true;
    }
    isa::Mnemonic m;
    if (s.jumpLong)
        m = call ? isa::Mnemonic::LCALL : isa::Mnemonic::LJMP;
    else if (call)
        m = isa::Mnemonic::ACALL;
    else
        m = (shortFits || !pageFits) ? isa::Mnemonic::SJMP : isa::Mnemonic::AJMP;
    s.opcode = static_cast<uint8_t>(tableOpcode(m));
    emitInstruction(s);
}

}  // namespace ktx::asm51::detail
