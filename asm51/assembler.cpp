#include "asm51/assembler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define KTX_ASM51_CAN_MAP 1
#ifndef MAP_POPULATE
#define MAP_POPULATE 0
#endif
#else
#define KTX_ASM51_CAN_MAP 0
#endif

namespace ktx::asm51::detail {

namespace {

// ---------------------------------------------------------------------------
// Reserved words

enum class Cat : uint8_t { Register, Operator, Directive, Mnemonic };

enum class Dir : uint8_t {
    ORG,
    EQU,
    SET,
    DATA,
    IDATA,
    XDATA,
    BIT,
    CODE,
    DB,
    DW,
    DS,
    DBIT,
    USING,
    END,
    CSEG,
    DSEG,
    ISEG,
    BSEG,
    XSEG,
    AT,
};

constexpr uint8_t kPcRegister = 0xFF;  // Register keyword PC (only in @A+PC)
constexpr int kCall = 100;             // generic CALL, beside the table's mnemonics

struct Keyword {
    Cat cat;
    uint8_t id;
};

// The reserved words, found by their packed upper-case names.
class KeywordTable {
public:
    KeywordTable() {
        auto reg = [&](const std::string& n, Cls c) { add(n, Cat::Register, uint8_t(c)); };
        reg("A", Cls::A);
        reg("AB", Cls::AB);
        reg("C", Cls::C);
        reg("DPTR", Cls::DPTR);
        for (int i = 0; i < 8; ++i)
            reg("R" + std::to_string(i), static_cast<Cls>(int(Cls::R0) + i));
        add("PC", Cat::Register, kPcRegister);
        const std::pair<const char*, Op> ops[] = {
            {"MOD", Op::Mod}, {"SHL", Op::Shl}, {"SHR", Op::Shr}, {"AND", Op::And},
            {"OR", Op::Or},   {"XOR", Op::Xor}, {"NOT", Op::Not}, {"HIGH", Op::High},
            {"LOW", Op::Low}, {"EQ", Op::Eq},   {"NE", Op::Ne},   {"LT", Op::Lt},
            {"LE", Op::Le},   {"GT", Op::Gt},   {"GE", Op::Ge}};
        for (const auto& [n, o] : ops) add(n, Cat::Operator, uint8_t(o));
        const char* dirs[] = {"ORG",  "EQU",  "SET",  "DATA", "IDATA", "XDATA", "BIT",
                              "CODE", "DB",   "DW",   "DS",   "DBIT",  "USING", "END",
                              "CSEG", "DSEG", "ISEG", "BSEG", "XSEG",  "AT"};
        for (size_t i = 0; i < std::size(dirs); ++i) add(dirs[i], Cat::Directive, uint8_t(i));
        for (int i = 1; i <= static_cast<int>(isa::Mnemonic::XRL); ++i)
            add(std::string(isa::mnemonicName(static_cast<isa::Mnemonic>(i))), Cat::Mnemonic,
                uint8_t(i));
        add("CALL", Cat::Mnemonic, uint8_t(kCall));
    }
    // Index of the reserved word with this packed name; -1 when there is none.
    int16_t find(uint64_t key) const {
        if (key == 0) return -1;
        auto it = byKey_.find(key);
        return it == byKey_.end() ? int16_t(-1) : it->second;
    }
    const Keyword& at(int16_t i) const { return list_[size_t(i)]; }

private:
    void add(const std::string& name, Cat cat, uint8_t id) {
        byKey_[packedName(name)] = static_cast<int16_t>(list_.size());
        list_.push_back({cat, id});
    }
    std::vector<Keyword> list_;
    std::unordered_map<uint64_t, int16_t> byKey_;
};

const KeywordTable& keywords() {
    static const KeywordTable table;
    return table;
}

// The reserved word a token is, if any.
const Keyword* keywordOf(const Token& t) {
    return t.kind == Tok::Ident && t.keyword >= 0 ? &keywords().at(t.keyword) : nullptr;
}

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
            // AJMP and ACALL have eight opcodes, one per page bit pattern: keep the first.
            map_.emplace(key, in.opcode);
        }
    }
    // Opcode for a mnemonic and operand classes; -1 when there is none.
    int find(int mnemonic, Cls a, Cls b, Cls c) const {
        auto it = map_.find(formKey(mnemonic, a, b, c));
        return it == map_.end() ? -1 : it->second;
    }

private:
    std::unordered_map<uint32_t, uint8_t> map_;
};

const InstructionIndex& instructionIndex() {
    static const InstructionIndex index;
    return index;
}

int tableOpcode(isa::Mnemonic m) {
    return instructionIndex().find(int(m), Cls::Expr, Cls::None, Cls::None);
}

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

bool fitsByte(uint32_t v) {
    return v <= 0xFF || v >= 0xFF00;
}

std::string decimal(long v) {
    return std::to_string(v);
}

// Upper limit (exclusive) of each segment's addresses.
uint32_t segmentLimit(SymType seg) {
    switch (seg) {
        case SymType::Data:
        case SymType::IData:
            return 0x100;
        case SymType::Bit:
            return 0x80;
        default:
            return 0x10000;
    }
}

const char* segmentName(SymType seg) {
    switch (seg) {
        case SymType::Data:
            return "data segment (00H-0FFH)";
        case SymType::IData:
            return "indirect data segment (00H-0FFH)";
        case SymType::Bit:
            return "bit segment (00H-7FH)";
        case SymType::XData:
            return "external data segment (0FFFFH)";
        default:
            return "code memory (0FFFFH)";
    }
}

constexpr int kMaxExprDepth = 64;
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxPasses = 24;
constexpr int kShrinkRounds = 4;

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

// ---------------------------------------------------------------------------
// Set-up and file loading

Assembler::Assembler(const Options& options) : options_(options) {
    slots_.assign(1024, -1);
    for (int i = 0; i < 8; ++i) {
        std::string name = "AR" + std::to_string(i);
        int32_t idx = symbolFor(name, nameHash(name), true);
        symbols_[idx].type = SymType::Data;
        symbols_[idx].bankRegister = static_cast<int8_t>(i);
    }
    toks_.reserve(64);
}

std::optional<std::string> Assembler::readWhole(const std::string& path) const {
    return options_.readFile ? options_.readFile(path) : readDiskFile(path);
}

SourceFile::~SourceFile() {
#if KTX_ASM51_CAN_MAP
    if (map) munmap(map, mapSize);
#endif
}

bool Assembler::loadFile(const std::string& path, const std::string& name, uint32_t& index) {
    auto f = std::make_unique<SourceFile>();
    f->path = path;
    f->name = name;
#if KTX_ASM51_CAN_MAP
    if (!options_.readFile && options_.mapFiles) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size_t size = static_cast<size_t>(st.st_size);
            void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (m != MAP_FAILED) {
                f->map = m;
                f->mapSize = size;
                f->text = std::string_view(static_cast<const char*>(m), size);
            }
        }
        if (fd >= 0) close(fd);
    }
#endif
    if (!f->map) {
        std::optional<std::string> text = readWhole(path);
        if (!text) return false;
        f->owned = std::move(*text);
        f->text = f->owned;
    }
    index = static_cast<uint32_t>(files_.size());
    files_.push_back(std::move(f));
    return true;
}

std::string_view Assembler::lineAt(uint32_t file, uint32_t begin) const {
    std::string_view rest = files_[file]->text.substr(begin);
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

void Assembler::parseError(uint32_t stmt, std::string message) {
    parseDiags_.push_back({stmt, true, std::move(message)});
}

void Assembler::parseWarning(uint32_t stmt, std::string message) {
    parseDiags_.push_back({stmt, false, std::move(message)});
}

namespace {

// Room for `extra` more elements, growing at least twofold so that many
// small include files cost no repeated copying.
template <typename T>
void reserveMore(std::vector<T>& v, size_t extra) {
    if (v.capacity() - v.size() >= extra) return;
    v.reserve(std::max(v.size() + extra, v.capacity() * 2));
}

// Whether a line holds nothing but blanks and perhaps a comment.
bool isPlainLine(std::string_view text) {
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') continue;
        return c == ';';
    }
    return true;
}

}  // namespace

void Assembler::parseFile(uint32_t file, uint8_t depth, bool mod51) {
    std::string_view all = files_[file]->text;
    const char* base = all.data();
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);  // UTF-8 mark
    size_t lineCount = static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 2;
    reserveMore(stmts_, lineCount);
    reserveMore(nodes_, lineCount);
    reserveMore(operands_, lineCount);
    reserveMore(symbols_, lineCount / 4);
    reserveMore(code_, lineCount * 2);
    size_t slots = slots_.size();
    while (slots < (symbols_.size() + lineCount / 4) * 2) slots *= 2;
    if (slots > slots_.size()) resizeSlots(slots);
    includeStack_.push_back(
        std::filesystem::path(files_[file]->path).lexically_normal().generic_string());
    uint32_t line = 0;
    size_t pos = 0;
    // Comment and blank lines ride on the next statement of the same file.
    uint32_t pending = 0, lastPlainBegin = 0;
    auto newStmt = [&](uint32_t begin, uint32_t number) {
        Stmt s;
        s.textBegin = begin;
        s.line = number;
        s.leading = static_cast<uint16_t>(pending);
        pending = 0;
        s.file = static_cast<uint16_t>(file);
        s.depth = depth;
        s.listed = listOn_ && !mod51;
        s.mod51 = mod51;
        stmts_.push_back(s);
        return static_cast<uint32_t>(stmts_.size() - 1);
    };
    while (pos < all.size() && !ended_) {
        size_t eol = all.find('\n', pos);
        if (eol == std::string_view::npos) eol = all.size();
        std::string_view text = all.substr(pos, eol - pos);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        uint32_t begin = static_cast<uint32_t>(text.data() - base);
        pos = eol + 1;
        ++line;
        if (isPlainLine(text) && pending < 0xFFFF) {
            lastPlainBegin = begin;
            ++pending;
            continue;
        }
        uint32_t idx = newStmt(begin, line);
        currentMod51_ = mod51;
        if (!text.empty() && text[0] == '$') {
            parseControls(idx, text, depth);
        } else {
            parseStatement(idx, text);
        }
        currentMod51_ = mod51;
    }
    if (pending > 0 && !ended_) {
        --pending;  // the last plain line carries the ones before it
        newStmt(lastPlainBegin, line);
    }
    if (file == 0) mainLines_ = line;
    includeStack_.pop_back();
}

// Controls: "$NAME" or "$NAME(argument)", several to a line.
void Assembler::parseControls(uint32_t stmt, std::string_view text, uint8_t depth) {
    stmts_[stmt].kind = Kind::Control;
    size_t i = 1;
    const size_t n = text.size();
    for (;;) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '$')) ++i;
        if (i >= n || text[i] == ';') return;
        size_t start = i;
        while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        std::string name;
        toUpper(text.substr(start, i - start), name);
        if (name.empty()) {
            parseError(stmt, "invalid control line: expected a control name after $");
            return;
        }
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string arg;
        bool hasArg = false;
        if (i < n && text[i] == '(') {
            size_t close = text.find(')', i);
            if (close == std::string_view::npos) {
                parseError(stmt, "control $" + name + ": the closing ) is missing");
                return;
            }
            arg = std::string(text.substr(i + 1, close - i - 1));
            while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
            while (!arg.empty() && (arg.front() == ' ' || arg.front() == '\t')) arg.erase(0, 1);
            hasArg = true;
            i = close + 1;
        }
        if (name == "MOD51") {
            if (mod51Read_) continue;
            mod51Read_ = true;
            uint32_t f;
            if (!loadFile(options_.mod51Path, "mod51", f)) {
                parseError(stmt, "cannot read the mod51 file " + options_.mod51Path +
                                     " (its SFR names stay undefined)");
                continue;
            }
            bool savedList = listOn_;
            bool savedMod51 = currentMod51_;
            parseFile(f, static_cast<uint8_t>(depth + 1), true);
            listOn_ = savedList;
            currentMod51_ = savedMod51;
            if (ended_) return;
        } else if (name == "NOMOD51") {
            // No SFR names are defined unless $MOD51 asks for them.
        } else if (name == "LIST" || name == "LI") {
            listOn_ = true;
        } else if (name == "NOLIST" || name == "NOLI") {
            listOn_ = false;
        } else if (name == "INCLUDE" || name == "IC") {
            if (!hasArg || arg.empty()) {
                parseError(stmt, "$INCLUDE needs a file name: $INCLUDE(name)");
                continue;
            }
            std::string written = arg;
            std::replace(written.begin(), written.end(), '\\', '/');
            std::filesystem::path p(written);
            if (p.is_relative()) {
                p = std::filesystem::path(files_[stmts_[stmt].file]->path).parent_path() / p;
            }
            std::string key = p.lexically_normal().generic_string();
            if (std::find(includeStack_.begin(), includeStack_.end(), key) != includeStack_.end()) {
                parseError(stmt, "the file " + arg +
                                     " includes itself (directly or through "
                                     "other files); it is not included again");
                continue;
            }
            if (depth + 1 > kMaxIncludeDepth) {
                parseError(stmt, "$INCLUDE files are nested too deeply (more than " +
                                     decimal(kMaxIncludeDepth) + " levels)");
                continue;
            }
            uint32_t f;
            if (!loadFile(p.generic_string(), arg, f)) {
                parseError(stmt, "cannot read the include file " + arg);
                continue;
            }
            bool savedMod51 = currentMod51_;
            parseFile(f, static_cast<uint8_t>(depth + 1), currentMod51_);
            currentMod51_ = savedMod51;
            if (ended_) return;
        } else {
            parseWarning(stmt, "control $" + name + " is not supported and was ignored");
        }
    }
}

void Assembler::setOperand(uint32_t stmt, const ExprRef& ex) {
    stmts_[stmt].first = static_cast<uint32_t>(operands_.size());
    stmts_[stmt].count = 1;
    operands_.push_back(ex);
}

void Assembler::resizeSlots(size_t size) {
    std::vector<int32_t> bigger(size, -1);
    size_t m = bigger.size() - 1;
    for (int32_t k : slots_) {
        if (k < 0) continue;
        size_t j = symbols_[k].hash & m;
        while (bigger[j] >= 0) j = (j + 1) & m;
        bigger[j] = k;
    }
    slots_.swap(bigger);
}

int32_t Assembler::symbolFor(std::string_view name, uint32_t hash, bool mod51) {
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] >= 0; i = (i + 1) & mask) {
        Symbol& y = symbols_[slots_[i]];
        if (y.hash == hash && sameName(nameOf(y), name)) {
            if (!mod51) y.referenced = true;
            return slots_[i];
        }
    }
    int32_t idx = static_cast<int32_t>(symbols_.size());
    Symbol s;
    s.nameBegin = static_cast<uint32_t>(names_.size());
    s.nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));
    for (char c : name.substr(0, s.nameLength))
        names_.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    s.hash = hash;
    s.referenced = !mod51;
    symbols_.push_back(std::move(s));
    slots_[i] = idx;
    if (symbols_.size() * 2 > slots_.size()) resizeSlots(slots_.size() * 2);
    return idx;
}

// ---------------------------------------------------------------------------
// Statements

void Assembler::parseStatement(uint32_t idx, std::string_view text) {
    std::string err;
    if (!tokenize(text, toks_, err)) {
        stmts_[idx].kind = Kind::Bad;
        parseError(idx, err);
        return;
    }
    if (toks_.empty()) return;
    for (Token& t : toks_)
        if (t.kind == Tok::Ident) t.keyword = keywords().find(t.key);
    auto bad = [&](std::string message) {
        stmts_[idx].kind = Kind::Bad;
        parseError(idx, std::move(message));
    };
    auto isPunct = [&](size_t i, char c) {
        return i < toks_.size() && toks_[i].kind == Tok::Punct && toks_[i].punct == c;
    };

    size_t p = 0;
    if (toks_.size() >= 2 && toks_[0].kind == Tok::Ident && isPunct(1, ':')) {
        if (keywordOf(toks_[0])) {
            return bad(std::string(toks_[0].text) +
                       " is a reserved word and cannot be used as a label");
        }
        stmts_[idx].sym = symbolFor(toks_[0].text, toks_[0].hash, currentMod51_);
        p = 2;
    }
    if (p == toks_.size()) return;
    const Token& t = toks_[p];
    if (t.kind != Tok::Ident) {
        return bad("a line starts with a label, an instruction or a directive, not " +
                   std::string(t.text.empty() ? "a string" : t.text));
    }
    const Keyword* kw = keywordOf(t);
    Dir dir;
    size_t q = p + 1;
    if (!kw) {
        const Keyword* next = p + 1 < toks_.size() ? keywordOf(toks_[p + 1]) : nullptr;
        if (next && next->cat == Cat::Directive) {
            dir = static_cast<Dir>(next->id);
            switch (dir) {
                case Dir::EQU:
                case Dir::SET:
                case Dir::DATA:
                case Dir::IDATA:
                case Dir::XDATA:
                case Dir::BIT:
                case Dir::CODE: {
                    if (stmts_[idx].sym >= 0)
                        return bad("a label cannot stand in front of " +
                                   std::string(toks_[p + 1].text));
                    Kind kind = dir == Dir::EQU   ? Kind::Equ
                                : dir == Dir::SET ? Kind::Set
                                                  : Kind::Typed;
                    SymType type = dir == Dir::DATA    ? SymType::Data
                                   : dir == Dir::IDATA ? SymType::IData
                                   : dir == Dir::XDATA ? SymType::XData
                                   : dir == Dir::BIT   ? SymType::Bit
                                   : dir == Dir::CODE  ? SymType::Code
                                                       : SymType::Number;
                    if (p + 2 >= toks_.size())
                        return bad(std::string(toks_[p + 1].text) + " needs a value");
                    int32_t name = symbolFor(t.text, t.hash, currentMod51_);
                    ExprRef ex;
                    if (!parseExpression(idx, p + 2, toks_.size(), ex)) {
                        stmts_[idx].kind = Kind::Bad;
                        return;
                    }
                    Stmt& s = stmts_[idx];
                    s.kind = kind;
                    s.type = type;
                    s.sym = name;
                    setOperand(idx, ex);
                    return;
                }
                case Dir::DB:
                case Dir::DW:
                case Dir::DS:
                case Dir::DBIT:
                    if (stmts_[idx].sym >= 0)
                        return bad("two labels on one line: " + std::string(t.text));
                    // A label without its colon in front of a data directive.
                    stmts_[idx].sym = symbolFor(t.text, t.hash, currentMod51_);
                    q = p + 2;
                    break;
                default:
                    return bad("unexpected " + std::string(t.text) + " in front of " +
                               std::string(toks_[p + 1].text));
            }
        } else if (next && next->cat == Cat::Mnemonic) {
            return bad("the label " + std::string(t.text) +
                       " needs a colon: " + std::string(t.text) + ":");
        } else {
            return bad("unknown instruction or directive " + std::string(t.text));
        }
    } else if (kw->cat == Cat::Mnemonic) {
        return parseInstruction(idx, kw->id, p + 1);
    } else if (kw->cat == Cat::Directive) {
        dir = static_cast<Dir>(kw->id);
    } else {
        return bad(std::string(t.text) + " cannot start a statement");
    }

    // Directives.
    Stmt& s = stmts_[idx];
    auto oneValue = [&](Kind kind) {
        if (q >= toks_.size()) return bad(std::string(toks_[q - 1].text) + " needs a value");
        ExprRef ex;
        if (!parseExpression(idx, q, toks_.size(), ex)) {
            stmts_[idx].kind = Kind::Bad;
            return;
        }
        stmts_[idx].kind = kind;
        setOperand(idx, ex);
    };
    switch (dir) {
        case Dir::ORG:
            return oneValue(Kind::Org);
        case Dir::DS:
            return oneValue(Kind::Ds);
        case Dir::DBIT:
            return oneValue(Kind::Dbit);
        case Dir::USING:
            return oneValue(Kind::Using);
        case Dir::DB:
        case Dir::DW:
            if (parseItems(idx, q, dir == Dir::DW))
                stmts_[idx].kind = dir == Dir::DW ? Kind::Dw : Kind::Db;
            else
                stmts_[idx].kind = Kind::Bad;
            return;
        case Dir::END:
            s.kind = Kind::End;
            ended_ = true;
            if (q != toks_.size()) parseError(idx, "nothing may follow END on its line");
            return;
        case Dir::CSEG:
        case Dir::DSEG:
        case Dir::ISEG:
        case Dir::BSEG:
        case Dir::XSEG: {
            s.type = dir == Dir::CSEG   ? SymType::Code
                     : dir == Dir::DSEG ? SymType::Data
                     : dir == Dir::ISEG ? SymType::IData
                     : dir == Dir::BSEG ? SymType::Bit
                                        : SymType::XData;
            s.kind = Kind::Seg;
            if (q == toks_.size()) return;
            const Keyword* at = keywordOf(toks_[q]);
            if (!at || at->cat != Cat::Directive || static_cast<Dir>(at->id) != Dir::AT)
                return bad("expected AT and an address after " + std::string(t.text));
            if (q + 1 >= toks_.size()) return bad("AT needs an address");
            ExprRef ex;
            if (!parseExpression(idx, q + 1, toks_.size(), ex)) {
                stmts_[idx].kind = Kind::Bad;
                return;
            }
            stmts_[idx].segAt = true;
            setOperand(idx, ex);
            return;
        }
        default:
            return bad(std::string(t.text) + " needs a name in front: NAME " + std::string(t.text) +
                       " value");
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
                    return parseError(idx, "too many operands: an 8051 instruction has at most 3");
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
    if (mnemonic == kCall) return "CALL takes one operand: the address of the subroutine";
    std::string name(isa::mnemonicName(static_cast<isa::Mnemonic>(mnemonic)));
    std::vector<std::string> all, sameFirst;
    for (const isa::Instruction& in : isa::instructions()) {
        if (int(in.mnemonic) != mnemonic) continue;
        std::string form;
        for (int k = 0; k < in.operandCount(); ++k) {
            if (k) form += ",";
            form += operandName(in.operands[k]);
        }
        if (form.empty()) form = "no operands";
        if (std::find(all.begin(), all.end(), form) != all.end()) continue;
        all.push_back(form);
        if (n > 0 && classOf(in.operands[0]) == cls[0]) sameFirst.push_back(form);
    }
    if (mnemonic == int(isa::Mnemonic::JMP)) all.push_back("addr");
    const std::vector<std::string>& shown = all.size() > 8 && !sameFirst.empty() ? sameFirst : all;
    std::string msg = "operands not valid for " + name;
    if (shown.size() <= 8) {
        msg += " (it takes ";
        for (size_t i = 0; i < shown.size(); ++i) {
            if (i) msg += " | ";
            msg += shown[i];
        }
        msg += ")";
    }
    // A register written where its direct address was meant.
    for (int k = 0; k < n; ++k) {
        if (cls[k] != Cls::A && (cls[k] < Cls::R0 || cls[k] > Cls::R7)) continue;
        Cls alt[3] = {cls[0], cls[1], cls[2]};
        alt[k] = Cls::Expr;
        if (instructionIndex().find(mnemonic, alt[0], alt[1], alt[2]) >= 0) {
            msg += cls[k] == Cls::A ? "; write ACC for the accumulator's direct address"
                                    : "; write AR0-AR7 for a register's direct address";
            break;
        }
    }
    return msg;
}

bool Assembler::parseOperand(uint32_t idx, size_t b, size_t e, Cls& cls, ExprRef& ex) {
    if (b == e) {
        parseError(idx, "missing operand");
        return false;
    }
    const Token& t = toks_[b];
    auto regOf = [&](size_t i) -> int {
        if (i >= e) return -1;
        const Keyword* k = keywordOf(toks_[i]);
        return k && k->cat == Cat::Register ? k->id : -1;
    };
    if (t.kind == Tok::Punct && (t.punct == '#' || t.punct == '/')) {
        cls = t.punct == '#' ? Cls::Imm : Cls::NotBit;
        if (b + 1 == e) {
            parseError(idx, std::string("missing value after ") + t.punct);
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
            parseError(idx, "only @R0 and @R1 can address memory indirectly");
            return false;
        } else {
            parseError(idx, "invalid indirect operand: use @R0, @R1, @DPTR, @A+DPTR or @A+PC");
            return false;
        }
        return true;
    }
    int r = regOf(b);
    if (e - b == 1 && r >= 0) {
        if (r == kPcRegister) {
            parseError(idx, "PC can only be written as @A+PC");
            return false;
        }
        cls = static_cast<Cls>(r);
        return true;
    }
    cls = Cls::Expr;
    return parseExpression(idx, b, e, ex);
}

bool Assembler::parseItems(uint32_t idx, size_t pos, bool words) {
    const char* dirName = words ? "DW" : "DB";
    if (pos >= toks_.size()) {
        parseError(idx, std::string(dirName) + " needs at least one value");
        return false;
    }
    uint32_t first = static_cast<uint32_t>(items_.size());
    size_t start = pos;
    int paren = 0;
    for (size_t i = pos; i <= toks_.size(); ++i) {
        bool endHere = i == toks_.size();
        if (!endHere && toks_[i].kind == Tok::Punct) {
            if (toks_[i].punct == '(') ++paren;
            if (toks_[i].punct == ')') --paren;
        }
        if (!endHere && !(paren == 0 && toks_[i].kind == Tok::Punct && toks_[i].punct == ','))
            continue;
        if (start == i) {
            parseError(idx, std::string("missing value in the ") + dirName + " list");
            items_.resize(first);
            return false;
        }
        Item item;
        const Token& t = toks_[start];
        if (i - start == 1 && t.kind == Tok::String && !words) {
            std::string bytes = unquote(t);
            if (bytes.empty()) {
                parseError(idx, "empty string in DB");
                items_.resize(first);
                return false;
            }
            item.isString = true;
            item.begin = static_cast<uint32_t>(strings_.size());
            item.count = static_cast<uint32_t>(bytes.size());
            strings_.insert(strings_.end(), bytes.begin(), bytes.end());
        } else {
            ExprRef ex;
            if (!parseExpression(idx, start, i, ex)) {
                items_.resize(first);
                return false;
            }
            item.begin = ex.begin;
            item.count = ex.count;
        }
        items_.push_back(item);
        start = i + 1;
    }
    stmts_[idx].first = first;
    if (items_.size() - first > 0xFFFF) {
        parseError(idx, std::string("too many values on one ") + dirName + " line (at most 65535)");
        items_.resize(first);
        return false;
    }
    stmts_[idx].count = static_cast<uint16_t>(items_.size() - first);
    return true;
}

// ---------------------------------------------------------------------------
// Expressions: precedence climbing into postfix nodes

namespace {

// Binding power of a binary operator token; 0 when the token is not one.
int binaryPower(const Token& t, const Keyword* kw, Op& op) {
    if (t.kind == Tok::Punct) {
        switch (t.punct) {
            case '+':
                op = Op::Add;
                return 5;
            case '-':
                op = Op::Sub;
                return 5;
            case '*':
                op = Op::Mul;
                return 6;
            case '/':
                op = Op::Div;
                return 6;
            case '.':
                op = Op::BitSel;
                return 8;
            case '=':
                op = Op::Eq;
                return 4;
            case '<':
                op = Op::Lt;
                return 4;
            case '>':
                op = Op::Gt;
                return 4;
            case kLessEqual:
                op = Op::Le;
                return 4;
            case kGreaterEqual:
                op = Op::Ge;
                return 4;
            case kNotEqual:
                op = Op::Ne;
                return 4;
            default:
                return 0;
        }
    }
    if (!kw || kw->cat != Cat::Operator) return 0;
    op = static_cast<Op>(kw->id);
    switch (op) {
        case Op::Or:
        case Op::Xor:
            return 1;
        case Op::And:
            return 2;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            return 4;
        case Op::Mod:
        case Op::Shl:
        case Op::Shr:
            return 6;
        default:
            return 0;
    }
}

}  // namespace

bool Assembler::parseExpression(uint32_t idx, size_t b, size_t e, ExprRef& ex) {
    size_t mark = nodes_.size();
    pos_ = b;
    end_ = e;
    exprError_.clear();
    bool ok = parseExpr(0, 0);
    if (ok && pos_ != end_) {
        const Token& t = toks_[pos_];
        exprError_ = t.kind == Tok::Punct && t.punct == ')'
                         ? "unbalanced parentheses: a ) has no matching ("
                         : "unexpected " + std::string(t.text) + " in the expression";
        ok = false;
    }
    if (!ok) {
        nodes_.resize(mark);
        parseError(idx, exprError_);
        return false;
    }
    if (nodes_.size() - mark == 1) {
        ex.begin = static_cast<uint32_t>(nodes_.back().arg);
        ex.count = kInlineNode | static_cast<uint32_t>(nodes_.back().op);
        nodes_.pop_back();
        return true;
    }
    ex.begin = static_cast<uint32_t>(mark);
    ex.count = static_cast<uint32_t>(nodes_.size() - mark);
    return true;
}

bool Assembler::parseExpr(int minPower, int depth) {
    if (depth > kMaxExprDepth) {
        exprError_ = "expression nested too deeply";
        return false;
    }
    if (pos_ >= end_) {
        exprError_ = "a value is missing in the expression";
        return false;
    }
    const Token& t = toks_[pos_];
    const Keyword* kw = keywordOf(t);
    switch (t.kind) {
        case Tok::Number:
            nodes_.push_back({Op::Num, static_cast<int32_t>(t.value)});
            ++pos_;
            break;
        case Tok::Dollar:
            nodes_.push_back({Op::Here, 0});
            ++pos_;
            break;
        case Tok::String: {
            std::string s = unquote(t);
            if (s.empty() || s.size() > 2) {
                exprError_ = "a character constant has 1 or 2 characters, not " +
                             decimal(static_cast<long>(s.size()));
                return false;
            }
            uint32_t v = static_cast<unsigned char>(s[0]);
            if (s.size() == 2) v = (v << 8) | static_cast<unsigned char>(s[1]);
            nodes_.push_back({Op::Num, static_cast<int32_t>(v)});
            ++pos_;
            break;
        }
        case Tok::Ident:
            if (!kw) {
                nodes_.push_back({Op::Sym, symbolFor(t.text, t.hash, currentMod51_)});
                ++pos_;
            } else if (kw->cat == Cat::Operator &&
                       (kw->id == uint8_t(Op::Not) || kw->id == uint8_t(Op::High) ||
                        kw->id == uint8_t(Op::Low))) {
                Op op = static_cast<Op>(kw->id);
                ++pos_;
                if (!parseExpr(op == Op::Not ? 3 : 7, depth + 1)) return false;
                nodes_.push_back({op, 0});
            } else if (kw->cat == Cat::Register) {
                exprError_ =
                    "the register " + std::string(t.text) + " cannot be used inside an expression";
                return false;
            } else {
                exprError_ = std::string(t.text) + " is a reserved word, not a value";
                return false;
            }
            break;
        case Tok::Punct:
            if (t.punct == '(') {
                ++pos_;
                if (!parseExpr(0, depth + 1)) return false;
                if (pos_ >= end_ || toks_[pos_].kind != Tok::Punct || toks_[pos_].punct != ')') {
                    exprError_ = "unbalanced parentheses: a ( is not closed";
                    return false;
                }
                ++pos_;
            } else if (t.punct == '-' || t.punct == '+') {
                ++pos_;
                if (!parseExpr(7, depth + 1)) return false;
                if (t.punct == '-') nodes_.push_back({Op::Neg, 0});
            } else {
                exprError_ = "a value is missing before " + std::string(t.text);
                return false;
            }
            break;
        default:
            exprError_ = "a value is missing";
            return false;
    }
    // Binary operators.
    while (pos_ < end_) {
        const Token& o = toks_[pos_];
        const Keyword* okw = keywordOf(o);
        Op op = Op::Num;
        int power = binaryPower(o, okw, op);
        if (power == 0 || power <= minPower) break;
        ++pos_;
        if (!parseExpr(power, depth + 1)) return false;
        nodes_.push_back({op, 0});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Passes

std::string Assembler::undefinedMessage(std::string_view name) {
    std::string msg = "undefined symbol " + std::string(name);
    if (mod51Read_) return msg;
    if (!mod51NamesRead_) {
        // Which names $MOD51 would have defined: the first word of each line.
        mod51NamesRead_ = true;
        std::optional<std::string> text = readWhole(options_.mod51Path);
        std::vector<Token> toks;
        std::string err, upper;
        size_t pos = 0;
        while (text && pos < text->size()) {
            size_t eol = std::min(text->find('\n', pos), text->size());
            if (tokenize(std::string_view(*text).substr(pos, eol - pos), toks, err) &&
                toks.size() >= 2 && toks[0].kind == Tok::Ident) {
                toUpper(toks[0].text, upper);
                mod51Names_.push_back(upper);
            }
            pos = eol + 1;
        }
    }
    if (std::find(mod51Names_.begin(), mod51Names_.end(), name) != mod51Names_.end())
        msg += " (the SFR and bit names are defined by $MOD51 in the first line)";
    return msg;
}

void Assembler::error(std::string message) {
    if (!quiet_) passDiags_.push_back({cur_, true, std::move(message)});
}

Value Assembler::eval(const ExprRef& e) {
    Value r;
    stack_.clear();
    bool lastBit = false;
    Node single;
    const Node* node = nodes_.data() + e.begin;
    const Node* endNode = node + e.count;
    if (e.count & kInlineNode) {
        single = {static_cast<Op>(e.count & 0xFF), static_cast<int32_t>(e.begin)};
        node = &single;
        endNode = node + 1;
    }
    for (; node != endNode; ++node) {
        lastBit = false;
        switch (node->op) {
            case Op::Num:
                stack_.push_back(static_cast<uint32_t>(node->arg));
                continue;
            case Op::Here:
                stack_.push_back(stmts_[cur_].addr & 0xFFFF);
                continue;
            case Op::Sym: {
                const Symbol& y = symbols_[node->arg];
                if (y.bankRegister >= 0) {
                    stack_.push_back(static_cast<uint32_t>(bank_ * 8 + y.bankRegister));
                } else if (y.definedPass == 0) {
                    if (r.known && !r.failed && !quiet_) error(undefinedMessage(nameOf(y)));
                    r.known = false;
                    stack_.push_back(0);
                } else {
                    if (y.definedPass != pass_) {
                        r.forward = true;
                        if (y.isSet && !r.failed) {
                            error("the SET symbol " + std::string(nameOf(y)) +
                                  " is used before it is set");
                            r.failed = true;
                        }
                    }
                    stack_.push_back(y.value);
                }
                continue;
            }
            case Op::Neg:
                stack_.back() = (0x10000 - stack_.back()) & 0xFFFF;
                continue;
            case Op::Not:
                stack_.back() = ~stack_.back() & 0xFFFF;
                continue;
            case Op::High:
                stack_.back() = (stack_.back() >> 8) & 0xFF;
                continue;
            case Op::Low:
                stack_.back() &= 0xFF;
                continue;
            default:
                break;
        }
        uint32_t b = stack_.back();
        stack_.pop_back();
        uint32_t& a = stack_.back();
        switch (node->op) {
            case Op::Add:
                a = (a + b) & 0xFFFF;
                break;
            case Op::Sub:
                a = (a - b) & 0xFFFF;
                break;
            case Op::Mul:
                a = (a * b) & 0xFFFF;
                break;
            case Op::Div:
            case Op::Mod:
                if (b == 0) {
                    if (r.known && !r.failed) error("division by zero");
                    r.failed = true;
                    a = 0;
                } else {
                    a = node->op == Op::Div ? a / b : a % b;
                }
                break;
            case Op::Shl:
                a = b >= 16 ? 0 : (a << b) & 0xFFFF;
                break;
            case Op::Shr:
                a = b >= 16 ? 0 : a >> b;
                break;
            case Op::And:
                a &= b;
                break;
            case Op::Or:
                a |= b;
                break;
            case Op::Xor:
                a ^= b;
                break;
            case Op::Eq:
                a = a == b ? 0xFFFF : 0;
                break;
            case Op::Ne:
                a = a != b ? 0xFFFF : 0;
                break;
            case Op::Lt:
                a = a < b ? 0xFFFF : 0;
                break;
            case Op::Le:
                a = a <= b ? 0xFFFF : 0;
                break;
            case Op::Gt:
                a = a > b ? 0xFFFF : 0;
                break;
            case Op::Ge:
                a = a >= b ? 0xFFFF : 0;
                break;
            case Op::BitSel:
                lastBit = true;
                if (!r.known || r.failed) {
                    a = 0;
                } else if (b > 7) {
                    error("bit number " + decimal(b) + " is not 0 to 7");
                    r.failed = true;
                    a = 0;
                } else if (a >= 0x20 && a <= 0x2F) {
                    a = (a - 0x20) * 8 + b;
                } else if (a >= 0x80 && a <= 0xFF && (a & 7) == 0) {
                    a = a + b;
                } else {
                    error("the byte " + (a <= 0xFF ? hexByte(a) : hexWord(a)) +
                          " is not bit-addressable (use 20H to 2FH, or an SFR whose address "
                          "ends in 0 or 8)");
                    r.failed = true;
                    a = 0;
                }
                break;
            default:
                break;
        }
    }
    r.v = stack_.empty() ? 0 : stack_.back() & 0xFFFF;
    r.bit = lastBit;
    return r;
}

Value Assembler::evalKnownHere(const ExprRef& e, const char* what) {
    Value v = eval(e);
    if (v.forward && v.known && !v.failed) {
        error(std::string("the value of ") + what +
              " must not use symbols that are defined further down");
        v.failed = true;
    }
    if (!v.known) v.failed = true;
    return v;
}

std::string Assembler::where(const Stmt& s) const {
    const SourceFile& f = *files_[s.file];
    if (s.mod51) return "in mod51";
    std::string w = "in line " + decimal(s.line);
    if (s.file != 0) w += " of " + f.name;
    return w;
}

void Assembler::define(int32_t sym, SymType type, uint32_t value, bool isSet) {
    Symbol& y = symbols_[sym];
    if (y.bankRegister >= 0) {
        error(std::string(nameOf(y)) + " is a predefined register address and cannot be redefined");
        return;
    }
    value &= 0xFFFF;
    if (y.definedPass == pass_) {
        if (isSet && y.isSet) {
            y.value = static_cast<uint16_t>(value);
            y.type = type;
            y.stmt = static_cast<int32_t>(cur_);
            return;
        }
        error("duplicate symbol " + std::string(nameOf(y)) + " (already defined " +
              where(stmts_[y.stmt]) + ")");
        return;
    }
    if (y.definedPass == 0 || (!isSet && (y.value != value || y.type != type))) changed_ = true;
    y.definedPass = static_cast<uint16_t>(pass_);
    y.value = static_cast<uint16_t>(value);
    y.type = type;
    y.isSet = isSet;
    y.stmt = static_cast<int32_t>(cur_);
    y.fromMod51 = stmts_[cur_].mod51;
}

void Assembler::advance(uint32_t bytes) {
    uint32_t limit = segmentLimit(seg_);
    uint32_t from = loc_[size_t(seg_)];
    uint32_t to = std::min<uint32_t>(from + bytes, 0x20000);
    if (to > limit && from <= limit && !(from == limit && bytes == 0)) {
        error(std::string("this line goes past the end of the ") + segmentName(seg_));
    }
    loc_[size_t(seg_)] = to;
}

void Assembler::relError(uint32_t target, uint32_t next) {
    long dist = long(target) - long(next);
    long over = dist > 0 ? dist - 127 : -128 - dist;
    long away = dist > 0 ? dist : -dist;
    error("relative jump too far by " + decimal(over) + (over == 1 ? " byte" : " bytes") +
          ": the target " + hexWord(target) + " is " + decimal(away) + " bytes " +
          (dist > 0 ? "ahead" : "back") + ", a relative jump reaches 128 back and 127 ahead");
}

bool Assembler::encodeOperand(isa::Operand kind, const ExprRef& ex, uint32_t next, uint8_t* out,
                              int& n, uint8_t& opcode) {
    using isa::Operand;
    Value v = eval(ex);
    bool usable = v.known && !v.failed;
    uint32_t x = usable ? v.v : 0;
    if (usable && v.bit && kind != Operand::Bit && kind != Operand::NotBit) {
        error("a bit address written as BYTE.BIT cannot be used here");
        x = 0;
        usable = false;
    }
    switch (kind) {
        case Operand::Direct:
            if (usable && x > 0xFF) {
                error("direct address " + hexWord(x) +
                      " is out of range: internal RAM and SFR addresses are 00H to 0FFH");
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Bit:
        case Operand::NotBit:
            if (usable && x > 0xFF) {
                error("bit address " + hexWord(x) + " is out of range (00H to 0FFH)");
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Imm8:
            if (usable && !fitsByte(x)) {
                error("the value " + hexWord(x) + " (" + decimal(x) +
                      ") is out of range: it does not fit in one byte (-256 to 255)");
                x = 0;
            }
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Imm16:
        case Operand::Addr16:
            out[n++] = static_cast<uint8_t>(x >> 8);
            out[n++] = static_cast<uint8_t>(x);
            break;
        case Operand::Rel: {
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
            if (usable && (x & 0xF800) != page) {
                bool call = isa::instruction(opcode).mnemonic == isa::Mnemonic::ACALL;
                error(std::string(call ? "ACALL" : "AJMP") + " target " + hexWord(x) +
                      " is outside the 2 KB page of this instruction (" + hexWord(page) + " to " +
                      hexWord(page + 0x7FF) + "); use " + (call ? "LCALL or CALL" : "LJMP or JMP"));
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
        error("instructions belong in the code segment (write CSEG first)");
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
    bool usable = v.known && !v.failed;
    s.targetKnown = usable;
    s.value = static_cast<uint16_t>(v.v);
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

void Assembler::emitItems(Stmt& s, bool words) {
    if (seg_ != SymType::Code) {
        error(std::string(words ? "DW" : "DB") +
              " places bytes in code memory and belongs in the code segment");
        return;
    }
    const size_t codeBegin = code_.size();
    for (uint32_t i = 0; i < s.count; ++i) {
        const Item& item = items_[s.first + i];
        if (item.isString) {
            code_.insert(code_.end(), strings_.begin() + item.begin,
                         strings_.begin() + item.begin + item.count);
            continue;
        }
        Value v = eval(ExprRef{item.begin, item.count});
        bool usable = v.known && !v.failed;
        uint32_t x = usable ? v.v : 0;
        if (usable && v.bit) {
            error("a bit address written as BYTE.BIT cannot be stored with " +
                  std::string(words ? "DW" : "DB"));
            x = 0;
        }
        if (words) {
            code_.push_back(static_cast<uint8_t>(x >> 8));
            code_.push_back(static_cast<uint8_t>(x));
        } else {
            if (usable && !fitsByte(x)) {
                error("the value " + hexWord(x) + " (" + decimal(x) +
                      ") is out of range for DB: it does not fit in one byte (-256 to 255)");
                x = 0;
            }
            code_.push_back(static_cast<uint8_t>(x));
        }
    }
    uint32_t len = static_cast<uint32_t>(code_.size() - codeBegin);
    // The listing and the code image find a line's bytes by adding up codeLen.
    if (len > 0xFFFF) code_.resize(codeBegin + 0xFFFF);
    s.codeLen = static_cast<uint16_t>(std::min<uint32_t>(len, 0xFFFF));
    advance(len);
}

void Assembler::runPass(int pass) {
    pass_ = pass;
    quiet_ = pass == 1;
    changed_ = false;
    loc_.fill(0);
    seg_ = SymType::Code;
    bank_ = 0;
    code_.clear();
    passDiags_.clear();
    for (uint32_t i = 0; i < stmts_.size(); ++i) {
        Stmt& s = stmts_[i];
        cur_ = i;
        s.seg = seg_;
        s.addr = loc_[size_t(seg_)];
        s.codeLen = 0;
        s.showValue = false;
        bool label = s.sym >= 0 && !definesName(s.kind);
        bool labelLater = s.kind == Kind::Org || s.kind == Kind::Seg;
        if (label && !labelLater) define(s.sym, seg_, s.addr, false);
        switch (s.kind) {
            case Kind::Instr:
                emitInstruction(s);
                break;
            case Kind::Jump:
            case Kind::Call:
                emitJump(s);
                break;
            case Kind::Db:
            case Kind::Dw:
                emitItems(s, s.kind == Kind::Dw);
                break;
            case Kind::Org: {
                Value v = evalKnownHere(operand(s), "ORG");
                if (!v.failed) {
                    if (v.v >= segmentLimit(seg_)) {
                        error("ORG " + hexWord(v.v) + " is past the end of the " +
                              segmentName(seg_));
                    } else {
                        loc_[size_t(seg_)] = v.v;
                        s.addr = v.v;
                    }
                }
                break;
            }
            case Kind::Seg:
                seg_ = s.type;
                if (s.segAt) {
                    Value v = evalKnownHere(operand(s), "AT");
                    if (!v.failed) {
                        if (v.v >= segmentLimit(seg_))
                            error("AT " + hexWord(v.v) + " is past the end of the " +
                                  segmentName(seg_));
                        else
                            loc_[size_t(seg_)] = v.v;
                    }
                }
                s.seg = seg_;
                s.addr = loc_[size_t(seg_)];
                break;
            case Kind::Equ:
            case Kind::Set: {
                Value v = eval(operand(s));
                if (v.known && !v.failed) {
                    define(s.sym, v.bit ? SymType::Bit : SymType::Number, v.v, s.kind == Kind::Set);
                    s.showValue = true;
                    s.value = static_cast<uint16_t>(v.v);
                }
                break;
            }
            case Kind::Typed: {
                Value v = eval(operand(s));
                if (!v.known || v.failed) break;
                if (v.bit && s.type != SymType::Bit) {
                    error("a bit address written as BYTE.BIT cannot define a byte address");
                    break;
                }
                if ((s.type == SymType::Data || s.type == SymType::IData ||
                     s.type == SymType::Bit) &&
                    v.v > 0xFF) {
                    error(std::string(s.type == SymType::Bit ? "bit" : "data") + " address " +
                          hexWord(v.v) + " is out of range (00H to 0FFH)");
                    break;
                }
                define(s.sym, s.type, v.v, false);
                s.showValue = true;
                s.value = static_cast<uint16_t>(v.v);
                break;
            }
            case Kind::Ds: {
                if (seg_ == SymType::Bit) {
                    error("DS reserves bytes; in the bit segment use DBIT");
                    break;
                }
                Value v = evalKnownHere(operand(s), "DS");
                if (!v.failed) advance(v.v);
                break;
            }
            case Kind::Dbit: {
                if (seg_ != SymType::Bit) {
                    error("DBIT reserves bits and belongs in the bit segment (write BSEG first)");
                    break;
                }
                Value v = evalKnownHere(operand(s), "DBIT");
                if (!v.failed) advance(v.v);
                break;
            }
            case Kind::Using: {
                Value v = evalKnownHere(operand(s), "USING");
                if (v.failed) break;
                if (v.v > 3) {
                    error("USING takes a register bank number from 0 to 3");
                    break;
                }
                bank_ = static_cast<int>(v.v);
                s.showValue = true;
                s.value = static_cast<uint16_t>(v.v);
                break;
            }
            default:
                break;
        }
        if (label && labelLater) define(s.sym, seg_, s.addr, false);
    }
}

bool Assembler::converge(int& pass) {
    for (int n = 1;; ++n) {
        runPass(++pass);
        if (pass >= 2 && !changed_) return true;
        if (n == kMaxPasses) {
            cur_ = static_cast<uint32_t>(stmts_.size() - 1);
            error("the addresses did not settle after " + decimal(kMaxPasses) +
                  " passes: some definitions depend on each other in a circle");
            return false;
        }
    }
}

Result Assembler::run(const std::string& sourcePath, std::FILE* listingFile) {
    Result r;
    uint32_t main;
    std::string name = std::filesystem::path(sourcePath).filename().string();
    if (!loadFile(sourcePath, name, main)) return r;
    r.sourceRead = true;
    parseFile(main, 0, false);
    // The place after the last line carries a missing END.
    Stmt end;
    end.sentinel = true;
    end.line = mainLines_ == 0 ? 1 : mainLines_;
    if (ended_ && !stmts_.empty()) end.line = stmts_.back().line;
    end.file = ended_ && !stmts_.empty() ? stmts_.back().file : 0;
    stmts_.push_back(end);

    // Passes until no address moves; generic jumps only grow meanwhile.
    // Then jumps that grew while addresses were provisional and now fit in
    // two bytes are shrunk again, and the passes repeat; a few rounds at most.
    int pass = 0;
    bool settled = converge(pass);
    for (int round = 0; settled && round < kShrinkRounds; ++round) {
        bool shrunk = false;
        for (Stmt& s : stmts_) {
            if ((s.kind != Kind::Jump && s.kind != Kind::Call) || !s.jumpLong || !s.targetKnown)
                continue;
            uint32_t next = s.addr + 2;
            long dist = long(s.value) - long(next);
            bool fits = (s.value & 0xF800) == (next & 0xF800) ||
                        (s.kind == Kind::Jump && dist >= -128 && dist <= 127);
            if (fits) {
                s.jumpLong = false;
                shrunk = true;
            }
        }
        if (!shrunk) break;
        settled = converge(pass);
    }
    if (!ended_) {
        cur_ = static_cast<uint32_t>(stmts_.size() - 1);
        error("missing END: the program must finish with an END line");
    }
    finish(r, listingFile);
    return r;
}

}  // namespace ktx::asm51::detail
