// The assembler's inner workings, shared by its source files.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm51/asm51.h"
#include "asm51/lexer.h"
#include "asm51/messages.h"
#include "isa51/isa51.h"

namespace ktx::asm51::detail {

// Operand classes as they are written; the instruction table's operand
// kinds map onto these (immediates onto Imm, addresses onto Expr).
enum class Cls : uint8_t {
    None,
    A,
    AB,
    C,
    DPTR,
    AtDptr,
    AtADptr,
    AtAPc,
    R0,
    R1,
    R2,
    R3,
    R4,
    R5,
    R6,
    R7,
    AtR0,
    AtR1,
    Imm,     // #expr
    NotBit,  // /expr
    Expr,    // a bare expression: direct, bit, relative or code address
};

// Class of a table operand kind.
Cls classOf(isa::Operand o);

// How a register operand class is written ("A", "R7").
std::string registerText(int cls);

// Whether a 32-bit value fits one byte, taken as unsigned or as negative
// (-256 to 255).
inline bool fitsByte(uint32_t v) {
    return v <= 0xFF || v >= 0xFFFFFF00u;
}

// Whether a 32-bit value fits 16 bits, taken as unsigned or as negative
// (-65536 to 65535).
inline bool fitsWord(uint32_t v) {
    return v <= 0xFFFF || v >= 0xFFFF0000u;
}

// Expression operators, stored in postfix order.
enum class Op : uint8_t {
    Num,
    Sym,
    Here,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Shl,
    Shr,
    And,
    Or,
    Xor,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    BitSel,
    Neg,
    Not,
    High,
    Low,
};

// What a unary operator makes of a value: 32-bit two's complement.
uint32_t applyUnary(Op op, uint32_t a);

// What a binary operator makes of two values: 32-bit two's complement;
// division, remainder, comparisons and SHR take the values as signed, and
// true is all ones (-1). Division by zero gives 0 (the caller reports it).
uint32_t applyBinary(Op op, uint32_t a, uint32_t b);

// One postfix node: a constant, a symbol index or an operator.
struct Node {
    Op op;
    int32_t arg;
};

// A stored expression: a range of the node pool.
// An expression of one node (a number or a name) is held in place: `count`
// is then kInlineNode plus the operator and `begin` the node's argument.
struct ExprRef {
    uint32_t begin = 0;
    uint32_t count = 0;
};

constexpr uint32_t kInlineNode = 0x80000000u;

// Type of a symbol; also the memory space a segment fills.
enum class SymType : uint8_t { Undefined, Number, Code, Data, IData, XData, Bit, Register };

// A name known to the assembler.
struct Symbol {
    uint32_t nameBegin = 0;  // the name, upper case, in the name pool
    uint16_t nameLength = 0;
    uint16_t definedPass = 0;  // pass that last defined it (0: never)
    uint32_t hash = 0;         // nameHash() of the name
    int32_t stmt = -1;         // statement that defines it
    uint32_t value = 0;
    SymType type = SymType::Undefined;
    int8_t bankRegister = -1;           // AR0..AR7: register number, value follows USING
    int8_t registerName = -1;           // while parsing: the Cls of the register EQU or SET named
    bool isSet : 1 = false;             // defined with SET (may be redefined)
    bool referenced : 1 = false;        // used or defined outside mod51
    bool fromMod51 : 1 = false;         // defined in the mod51 file
    bool failedDefinition : 1 = false;  // its definition had an error (its uses add none)
    bool predefined : 1 = false;        // one of the 8051's names, not (yet) defined by the program
};

// What a statement does.
enum class Kind : uint8_t {
    Empty,
    Bad,
    Control,
    Instr,
    Jump,
    Call,
    Org,
    Equ,
    Set,
    Typed,
    RegisterName,  // NAME EQU R7 (or SET): a second name for a register
    Db,
    Dw,
    Ds,
    Dbit,
    Using,
    End,
    Seg,
};

// One DB or DW item: a string's bytes or an expression.
struct Item {
    bool isString = false;
    uint32_t begin = 0;  // string: offset in the byte pool; expression: node pool
    uint32_t count = 0;
};

// One source line after parsing, plus what the current pass made of it.
// Kept small: a long source has one per line.
struct Stmt {
    uint32_t textBegin = 0;  // where the line as written starts in its file's text
    uint32_t line = 0;       // line number in its file
    uint32_t first = 0;      // operands: index into the operand list; DB, DW: into the items
    int32_t sym = -1;        // EQU, SET, DATA...: the name defined; otherwise the label
    uint16_t count = 0;      // how many operands or items
    uint16_t file = 0;       // index into the file list
    uint16_t leading = 0;    // comment and blank lines just before it (only listed)
    Kind kind = Kind::Empty;
    uint8_t opcode = 0;                 // Instr: table opcode (AJMP/ACALL: the page-0 opcode)
    SymType type = SymType::Undefined;  // Typed: the symbol's type; Seg: the segment
    uint8_t depth = 0;                  // include depth, 0 for the main source
    bool listed : 1 = true;             // $LIST in force
    bool sentinel : 1 = false;          // the place after the last line (missing END)
    bool mod51 : 1 = false;             // read from the mod51 file
    bool segAt : 1 = false;             // Seg: an AT address follows
    bool setForm : 1 = false;           // RegisterName: written with SET
    // Filled by each pass.
    bool targetKnown : 1 = false;  // Jump, Call: `value` holds the target
    bool showValue : 1 = false;    // the listing shows `value` rather than the address
    bool jumpLong : 1 = false;     // Jump, Call: the three-byte form (else the two-byte one)
    SymType seg = SymType::Code;
    uint16_t codeLen = 0;  // its bytes; they follow those of the lines before it in the pool
    uint32_t value = 0;    // EQU, SET, ...: the value; Jump, Call: the target
    uint32_t addr = 0;     // location at the start of the line
};

// Maps the pages of a large new buffer in one call rather than one fault
// at a time as they are first written (a long source fills megabytes).
void prefault(const void* data, size_t bytes);

// Upper limit (exclusive) of each segment's addresses.
uint32_t segmentLimit(SymType seg);

// The segment's name and range, for messages.
std::string_view segmentName(SymType seg);

// The text of the mod51 file, built into the assembler.
std::string_view builtInMod51();

// One of the names the 8051 predefines (those of mod51).
struct PredefinedName {
    std::string name;  // upper case
    SymType type;
    uint32_t value;
};

// The 8051's predefined names, read once from the built-in mod51.
const std::vector<PredefinedName>& predefinedNames();

// Whether `sym` of a statement of this kind is a defined name rather than a label.
inline bool definesName(Kind k) {
    return k == Kind::Equ || k == Kind::Set || k == Kind::Typed || k == Kind::RegisterName;
}

// A message tied to a statement.
struct StmtDiag {
    uint32_t stmt;
    bool error;
    std::string message;
};

// A file read during the assembly.
struct SourceFile {
    std::string path;       // as passed to the reader
    std::string name;       // as shown in messages
    std::string owned;      // the text, when read into memory
    std::string_view text;  // the whole text: `owned` or the mapped file
    void* map = nullptr;    // the file mapped into memory, if it was
    size_t mapSize = 0;

    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();
};

// Result of evaluating an expression in the current pass.
struct Value {
    uint32_t v = 0;        // 32-bit two's complement; checked against its field by the user
    bool known = true;     // every symbol had a value
    bool forward = false;  // some symbol is defined further down
    bool bit = false;      // the outer operator is BYTE.BIT
    bool failed = false;   // an error was reported
};

// One assembly from source to listing.
class Assembler {
public:
    explicit Assembler(const Options& options);

    // Runs the whole assembly of `sourcePath`. With `listingFile` the
    // listing goes there as it is made (Result::listing stays empty).
    Result run(const std::string& sourcePath, std::FILE* listingFile = nullptr);

    // Whether writing to the listing file failed.
    bool listingWriteFailed() const { return listingWriteFailed_; }

private:
    // Parsing (once, before the passes).
    bool loadFile(const std::string& path, const std::string& name, uint32_t& index);
    void parseFile(uint32_t file, uint8_t depth, bool mod51);
    void parseLine(Stmt& s, std::string_view text);
    void parseControls(uint32_t stmt, std::string_view text, uint8_t depth);
    // Conditional assembly.
    enum class Cond : uint8_t { None, If, ElseIf, Else, EndIf };
    static Cond conditionalOf(std::string_view name);
    bool skipping() const;
    bool conditionalLine(std::string_view text, const std::function<uint32_t()>& newStmt);
    void closeConditionals();
    bool condition(uint32_t stmt, const std::string& control, std::string_view text);
    bool constantExpression(uint32_t stmt, const std::string& control, size_t b, size_t e,
                            uint32_t& value);
    void setControl(uint32_t stmt, const std::string& name, std::string_view arg);
    void parseStatement(uint32_t stmt, std::string_view text);
    void parseInstruction(uint32_t stmt, int mnemonic, size_t pos);
    bool parseOperand(uint32_t stmt, size_t begin, size_t end, Cls& cls, ExprRef& ex);
    bool parseExpression(uint32_t stmt, size_t begin, size_t end, ExprRef& ex);
    bool parseExpr(int minPower, int depth);
    bool parseItems(uint32_t stmt, size_t pos, bool words);
    bool parseRegisterName(uint32_t stmt, int32_t name, const Token& value, bool isSet);
    int32_t symbolFor(std::string_view name, uint32_t hash, bool mod51);
    void resizeSlots(size_t size);
    std::string operandHint(int mnemonic, const Cls* cls, int n) const;
    void parseError(uint32_t stmt, std::string message);
    void parseWarning(uint32_t stmt, std::string message);

    // Passes.
    void runPass(int pass);
    bool converge(int& pass);
    Value eval(const ExprRef& e);
    Value evalKnownHere(const ExprRef& e, const char* what);
    void define(int32_t sym, SymType type, uint32_t value, bool isSet);
    void advance(uint32_t bytes);
    void emitInstruction(Stmt& s);
    void emitJump(Stmt& s);
    bool encodeOperand(isa::Operand kind, const ExprRef& ex, uint32_t next, uint8_t* out, int& n,
                       uint8_t& opcode);
    void emitItems(Stmt& s, bool words);
    void passDirective(Stmt& s);
    void reserve(const char* directive, uint32_t count);
    void failDefinition(int32_t sym);
    void error(std::string message);
    std::string undefinedMessage(std::string_view name);
    void predefineNames();
    void relError(uint32_t target, uint32_t next);

    // Output.
    void finish(Result& r, std::FILE* listingFile);
    void buildImage(Result& r);
    void writeListing(const std::vector<StmtDiag>& diags, int errors, std::string& out,
                      std::FILE* file);
    void flushListing(std::string& out, std::FILE* file);
    void writeSymbolTable(std::string& out, std::FILE* file);
    std::string where(const Stmt& s) const;
    std::string_view nameOf(const Symbol& y) const {
        return std::string_view(names_).substr(y.nameBegin, y.nameLength);
    }
    std::string_view textOf(const Stmt& s) const { return lineAt(s.file, s.textBegin); }
    std::string_view lineAt(uint32_t file, uint32_t begin) const;
    std::optional<std::string> readWhole(const std::string& path) const;
    const ExprRef& operand(const Stmt& s, uint32_t k = 0) const { return operands_[s.first + k]; }
    void setOperand(uint32_t stmt, const ExprRef& ex);

    const Options& options_;
    std::vector<std::unique_ptr<SourceFile>> files_;
    std::vector<std::string> includeStack_;
    std::vector<Stmt> stmts_;
    std::vector<Node> nodes_;
    std::vector<Item> items_;
    std::vector<ExprRef> operands_;
    std::vector<uint8_t> strings_;
    std::vector<Symbol> symbols_;
    std::string names_;  // the symbols' names, one after the other
    // Open-addressing index into symbols_; each slot holds the name's hash
    // beside the symbol, so that a probe touches no symbol it does not want.
    struct Slot {
        uint32_t hash;
        int32_t symbol;  // -1: empty
    };
    std::vector<Slot> slots_;
    std::vector<StmtDiag> parseDiags_;
    std::vector<StmtDiag> passDiags_;
    bool listOn_ = true;
    bool listSkipped_ = true;  // $COND: lines of branches not taken are listed
    std::vector<std::pair<bool, bool>> savedListing_;  // $SAVE: listOn_, listSkipped_
    bool mod51Written_ = false;                        // the source wrote $MOD51
    bool noMod51Written_ = false;                      // the source wrote $NOMOD51

    // One $IF block being read.
    struct CondBlock {
        uint32_t stmt;      // its $IF
        uint32_t elseLine;  // the line of its $ELSE, once seen
        bool parentActive;  // the lines around the block are assembled
        bool taken;         // a branch of the block was (or is being) assembled
        bool active;        // the lines of the current branch are assembled
        bool sawElse;
    };
    std::vector<CondBlock> conds_;
    size_t condBase_ = 0;  // blocks opened by the file being read start here
    std::unordered_map<std::string, uint32_t> condSymbols_;  // $SET and $RESET names
    bool condMode_ = false;    // parsing a condition: names are $SET names
    std::string condControl_;  // the control whose condition is parsed
    bool listingWriteFailed_ = false;
    bool ended_ = false;
    bool mod51Read_ = false;
    std::vector<int32_t> predefined_;  // symbols of the 8051's names, when predefined
    uint32_t mainLines_ = 0;

    // Parser scratch.
    std::vector<Token> toks_;
    size_t pos_ = 0;
    size_t end_ = 0;
    std::string exprError_;
    bool currentMod51_ = false;

    // Pass state.
    int pass_ = 0;
    bool quiet_ = false;
    bool changed_ = false;
    uint32_t cur_ = 0;
    SymType seg_ = SymType::Code;
    std::array<uint32_t, 7> loc_{};
    int bank_ = 0;
    std::vector<uint8_t> code_;
    std::vector<uint32_t> stack_;
    std::vector<uint8_t> stackBits_;
};

}  // namespace ktx::asm51::detail
