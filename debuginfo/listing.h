// What an asm51 listing knows about the program it lists: every source line
// with the address and the object bytes it produced, the names of the
// symbol table, and the source file's name.
//
// The listing alone is enough, and unambiguous, for what the debugger asks:
//  - Code: only a line that shows object bytes gives an address. The LOC
//    column of a line without bytes is an address in some segment or the
//    value a name is given (EQU, DATA, USING...), and the listing does not
//    say which; such a line has no address here.
//  - A line whose listing carries an error ("*** ERRO: ") gives no code:
//    its bytes may be placeholders, overlap earlier code or lie past FFFFh,
//    and asm51 writes no HEX file for a listing with errors anyway.
//  - Lines of $INCLUDE'd files are listed with their depth ("=1") and their
//    own line numbers; the listing does not name their file. They are kept
//    apart from the main file's lines, each with the main line of the
//    $INCLUDE that brought it in.
//  - Lines held back by $NOLIST are not in the listing: their code has no
//    line, and the check against memory cannot see it.
//  - The source text is as listed: tabs expanded to stops of eight columns.
//
// A text that is not an asm51 listing, or one cut short or damaged, gives an
// error text for the user and no information at all: never half of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::debuginfo {

// Type of a name in the symbol table, as the listing's TYPE column says.
enum class SymbolType : uint8_t { Number, Code, Data, IData, XData, Bit, Register, Undefined };

// The TYPE column's word for a type ("CODE", "REG", "UNDEF").
std::string_view typeName(SymbolType type);

// One name of the symbol table.
struct Symbol {
    std::string name;  // upper case, as listed
    SymbolType type = SymbolType::Undefined;
    uint32_t value = 0;        // its value; 0 for a register or an undefined name
    std::string registerText;  // Register: the register it names ("R7")
    int definedLine = 0;       // line of its definition; 0 when none (mod51)
    std::string definedFile;   // the $INCLUDE'd file of that line; empty: the main file
    bool fromMod51 = false;    // one of the 8051's predefined names
    bool isSet = false;        // defined with SET: `value` is only its last value
    bool defined = true;       // false: never defined, or its definition failed
};

// What a line with object bytes holds.
enum class LineKind : uint8_t {
    None,         // no object bytes (comment, label alone, EQU, ORG, DS...)
    Instruction,  // an instruction
    Data,         // DB or DW bytes
};

// One listed source line.
struct SourceLine {
    int number = 0;                     // line number in its own file, from 1
    int depth = 0;                      // 0: the main file; n: $INCLUDE depth
    int includedFrom = 0;               // depth > 0: the main file's line of the $INCLUDE
    uint16_t address = 0;               // address of the first object byte (with bytes only)
    std::vector<uint8_t> bytes;         // the object bytes, in address order
    LineKind kind = LineKind::None;     // what the bytes are
    std::string text;                   // the source text as listed
    std::vector<std::string> errors;    // the listing's error messages for the line
    std::vector<std::string> warnings;  // its warnings

    // Whether the line gives code: object bytes and no error.
    bool hasCode() const { return !bytes.empty() && errors.empty(); }
};

// Everything read from one listing. Made by readListing; never half filled.
class ListingInfo {
public:
    // The source file's name, as the listing's header gives it.
    const std::string& sourceFile() const { return sourceFile_; }
    // The main file's lines, in listing order (ascending line numbers).
    const std::vector<SourceLine>& lines() const { return lines_; }
    // The lines of $INCLUDE'd files, in listing order.
    const std::vector<SourceLine>& includedLines() const { return included_; }
    // The symbol table, in the listing's order.
    const std::vector<Symbol>& symbols() const { return symbols_; }
    // Errors the closing banner counts.
    int errorCount() const { return errorCount_; }
    // Code bytes the listing places (lines with code, main and included).
    size_t codeBytes() const { return codeBytes_; }

    // The main file's line `number`; null when the listing does not show it.
    const SourceLine* line(int number) const;
    // The main file's line whose code covers `address` (every byte of a
    // multi-byte instruction, every byte of a DB or DW line).
    std::optional<int> lineForAddress(uint16_t address) const;
    // The $INCLUDE'd line whose code covers `address`; null when none.
    const SourceLine* includedLineForAddress(uint16_t address) const;
    // The first address of the main file's line `number`, when it has code.
    std::optional<uint16_t> addressForLine(int number) const;
    // Where a breakpoint asked on line `number` of the main file goes: the
    // first line at or after it whose code is an instruction. A comment, a
    // label alone or a directive moves on to the instruction that follows;
    // DB and DW lines are data, never executed, and are passed over too.
    // Nothing when no instruction follows in the main file.
    std::optional<int> nearestCodeLine(int number) const;
    // The code byte the listing places at `address`.
    std::optional<uint8_t> byteAt(uint16_t address) const;

    // The name `name` (upper case) of the symbol table; null when absent.
    const Symbol* symbol(std::string_view name) const;
    // The program's own names of type `type` with value `value`: defined,
    // not SET, not one of mod51's. In the symbol table's order.
    std::vector<const Symbol*> labelsAt(uint32_t value, SymbolType type) const;
    // The one such name; null when there is none or more than one.
    const Symbol* labelAt(uint32_t value, SymbolType type) const;

private:
    friend struct ListingBuilder;

    std::string sourceFile_;
    std::vector<SourceLine> lines_;
    std::vector<SourceLine> included_;
    std::vector<Symbol> symbols_;
    int errorCount_ = 0;
    size_t codeBytes_ = 0;
    // Per address: the line whose code covers it; >= 0 an index into
    // lines_, <= -2 the index -(owner + 2) into included_, -1 none.
    std::vector<int32_t> owner_;
};

// What reading a listing gives: its information, or why not.
struct ListingRead {
    std::shared_ptr<const ListingInfo> info;  // null when the text is no usable listing
    std::string error;                        // for the user, in Portuguese; empty with info
};

// Reads the text of an asm51 listing (LF or CR LF line ends).
ListingRead readListing(std::string_view text);

// Reads the listing file `path`; a file that cannot be read says so with
// the system's reason.
ListingRead readListingFile(const std::string& path);

// Gives the byte held at an address, or nothing when the address is not
// held (a HEX file without it).
using ByteReader = std::function<std::optional<uint8_t>(uint16_t address)>;

// How a listing compares with the bytes of a program.
struct MatchResult {
    bool matches = false;                     // every code byte of the listing is there, equal
    size_t compared = 0;                      // code bytes compared before the verdict
    std::optional<uint16_t> firstDifference;  // the first address holding another byte
    std::optional<uint16_t> firstMissing;     // the first listed address the program lacks
    std::string message;                      // why not, in Portuguese; empty on a match
};

// Compares every code byte of the listing with `read`, in address order. A
// listing with errors matches nothing (asm51 made no program of it), nor
// does one without code. Bytes of the program that the listing does not
// place are not looked at: code added past a listing's end leaves its lines
// true.
MatchResult checkAgainst(const ListingInfo& listing, const ByteReader& read);

// Whether checkAgainst finds a match.
bool matches(const ListingInfo& listing, const ByteReader& read);

// Whether `sourceText` names `name` (a symbol's upper-case name) outside its
// comment and its quoted strings, letter case aside.
bool mentionsName(std::string_view sourceText, std::string_view name);

}  // namespace ktx::debuginfo
