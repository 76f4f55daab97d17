// Intel HEX: reading records and writing them.
//
// Two sets of reading rules share this reader:
//
// The kit's loader (`Rules::Loader`) reads a line by fixed columns, counted
// from 1: column 1 must be ':', columns 2-3 hold the byte count LL, 4-7 the
// load address, 8-9 the record type (not examined), then 2 hex digits per
// data byte from column 10 and finally a checksum (not examined). Digits may
// be upper or lower case. A count of 00 ends the load, whatever the type; any
// other count is data, whatever the type. A line too short for its count, or
// a non-hex digit where a value is read, is refused with an error that names
// the line, before anything of that line is used.
//
// The tools (`Rules::Strict`: kit51, the loader's verify on the command line)
// check every line whole: blank lines are skipped; after the ':' only pairs
// of hex digits; the count must match the line's length and the checksum
// must be right. Types: 00 data, 01 end of file (no data; nothing after it
// is read), 02 and 04 extended addresses (2 bytes, only 0: the kit has
// 64 KB), 03 and 05 start addresses (4 bytes, ignored); any other type, and
// any of these with another length, is refused. A data record must end at
// FFFFh at the latest (its bytes would otherwise wrap onto 0000h, over the
// reset vector), and must not give an address a byte other than the one an
// earlier record gave it: which of the two was meant is not known. The same
// byte twice is harmless and accepted. A file whose records hold no data
// byte at all is refused: the tools would run or load nothing but zeros.
//
// Lines end with LF, CR LF or a lone CR.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::hex {

// One record as the loader uses it.
struct Record {
    uint8_t count = 0;          // LL, the number of data bytes; 0 ends the load
    uint16_t address = 0;       // load address (0 when an end record leaves it out)
    std::string addressText;    // columns 4-7 as written ("" when left out)
    std::vector<uint8_t> data;  // the LL data bytes
    // The checksum written after the data, when the type and checksum columns
    // hold hex digits (the loader itself sends neither).
    std::optional<uint8_t> checksum;
    uint8_t rightChecksum = 0;  // the checksum the record's bytes call for (with `checksum`)
};

// Why a line or a file was refused.
enum class ErrorKind {
    None,
    MissingRecordMark,  // the line does not begin with ':' (an empty line included)
    MissingCount,       // the line ends before its two count digits
    ShorterThanCount,   // the line ends before the data its count announces
    NotHexDigit,        // a non-hex character where a value is read
    // Strict rules only.
    OddDigits,        // an odd number of digits after the ':'
    TooShort,         // fewer than the five bytes of the smallest record
    CountMismatch,    // the count does not match the line's length (found: the count)
    BadChecksum,      // found: the checksum written, expected: the right one
    AddressAbove64K,  // an extended address other than 0 (found: the type)
    UnknownType,      // found: the type
    WrongLength,      // a type with a fixed length has another (found: count, expected: length,
                      // type: the type)
    EndWithData,      // an end record (type 01) that carries data (found: the count)
    NoData,           // the end record comes without a single data byte before it
    // Strict rules and the window's check before a load.
    CrossesFFFF,  // a data record runs past FFFFh (address: its address, found: the count)
    Conflict,     // a byte given again with another value (address: where, expected: the
                  // earlier byte, found: this record's)
    // Files.
    CannotOpen,   // the file could not be read
    NotAFile,     // the path names a folder or a device, not a file
    Empty,        // strict rules: the file holds no record at all
    NoEndRecord,  // strict rules: the records end without the end record
                  // (found: the number of the last line)
    TooLarge,     // the file is larger than kMaxFileSize
};

// A refusal: what is wrong and where.
struct Error {
    ErrorKind kind = ErrorKind::None;
    int line = 0;      // line number, from 1
    int column = 0;    // column of the offending character, from 1 (NotHexDigit)
    int found = 0;     // the value found (see ErrorKind)
    int expected = 0;  // the value expected (BadChecksum)
    int address = 0;   // the address concerned (CrossesFFFF, Conflict)
    int type = 0;      // the record type (WrongLength)
};

// Result of parsing one line: a record, or an error.
struct ParsedLine {
    std::optional<Record> record;  // set when the line was accepted
    Error error;                   // kind None when the line was accepted
};

// Parses one line (a trailing CR or LF is ignored) by the loader's rules.
// `lineNumber` only labels the error.
ParsedLine parseLine(std::string_view line, int lineNumber);

// What is wrong, in Portuguese, without the line number ("registro mais
// curto que o número de bytes indicado").
std::string describe(const Error& error);

// A file's refusal as the command-line tools print it: "FILE: linha N: what"
// ("FILE: what" for what concerns the whole file).
std::string describeInFile(const std::string& file, const Error& error);

// The message the program shows for a refused line: the loader's own
// "Formato fora dos Padrões!\n\rComando Abortado" for a line without ':',
// otherwise "Linha N: " followed by describe().
std::string formatError(const Error& error);

// ---- Lines ----

// The lines of a text, one at a time, numbered from 1.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}
    // True when every line has been read.
    bool atEnd() const { return rest_.empty(); }
    // The next line without its line end; nothing at the end of the text.
    std::optional<std::string_view> next();
    // Number of the line next() returned last.
    int lineNumber() const { return line_; }
    // True when nothing but blanks and line ends is left.
    bool restIsBlank() const;

private:
    std::string_view rest_;
    int line_ = 0;
};

// True when a line holds nothing but blanks and tabs.
bool isBlankLine(std::string_view line);

// ---- Writing ----

// Appends the type-00 records of `bytes` placed from `start` on: records
// of `recordSize` bytes (the last holds the remainder), upper-case digits,
// each ending in `lineEnd`. Addresses wrap within 64 KB; a record that would
// run past FFFFh ends there and the next one starts at 0000h. Throws
// std::invalid_argument unless 1 <= recordSize <= 255.
void appendDataRecords(std::string& out, uint16_t start, std::span<const uint8_t> bytes,
                       int recordSize, std::string_view lineEnd);

// Intel HEX text of `bytes` placed from `start` on: type-00 records of
// `recordSize` bytes (the last holds the remainder), upper-case digits, each
// ending in CR LF, then ":00000001FF" with no line break. Addresses wrap
// within 64 KB as appendDataRecords() does. Throws std::invalid_argument unless 1 <= recordSize <=
// 255.
std::string writeRecords(uint16_t start, std::span<const uint8_t> bytes, int recordSize);

// The kit program save format: records of 32 bytes.
inline std::string writeProgram(uint16_t start, std::span<const uint8_t> bytes) {
    return writeRecords(start, bytes, 32);
}

// ---- Whole files ----

// Which rules a whole text is read by.
enum class Rules {
    Loader,  // the kit's loader: columns, no checksum, count 00 ends
    Strict,  // the tools: every line checked whole, types 00-05
};

// Largest Intel HEX file read, by the window's load and by the tools alike:
// far more than the text of 64 KB of data (about 180 KB).
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

// A 64 KB memory image filled from an Intel HEX file.
struct Image {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);  // unloaded bytes are 0
    std::vector<bool> loaded = std::vector<bool>(0x10000, false);    // bytes a record set
    std::optional<uint16_t> start;  // address of the first data record
    bool ended = false;             // an end record was reached
    size_t dataBytes = 0;           // data bytes of all records (rewrites counted)

    // Puts `data` from `address` on (wrapping at 64 KB).
    void put(uint16_t address, std::span<const uint8_t> data);
};

// Result of reading a whole file: the image, or the first error.
struct ImageResult {
    Image image;  // what was loaded up to the error
    Error error;  // kind None on success
};

// Checks `data` placed from `address` on, by the line `lineNumber`: it must
// end at FFFFh at the latest and give no address of `image` a byte other
// than the one already loaded there. Kind None when it may be placed.
Error checkPlacement(const Image& image, uint16_t address, std::span<const uint8_t> data,
                     int lineNumber);

// The refusal of a record whose written checksum is wrong (BadChecksum on
// `lineNumber`); kind None when it is right or not written.
Error checksumError(const Record& record, int lineNumber);

// Reads all of `in` into `text` unless it holds more than `limit` bytes:
// false then, having read at most one chunk of 64 KB past the limit,
// whatever the stream (a pipe or a growing file included).
bool readAtMost(std::istream& in, std::string& text, std::uintmax_t limit);

// Reads Intel HEX text line by line, stopping at the end record (lines after
// it are not read) or at the first refused line.
ImageResult readImage(std::string_view text, Rules rules = Rules::Loader);

// Reads the file at `path` with readImage. A file larger than kMaxFileSize
// is refused (TooLarge), by its size before it is read and while it is read.
ImageResult readImageFile(const std::string& path, Rules rules = Rules::Loader);

// Address of the first line's record, as the editor's assemble-and-load
// takes it: columns 4-7 of the first line read as four hex digits; nothing
// when they are not there or not hexadecimal.
std::optional<uint16_t> firstLineAddress(std::string_view text);

}  // namespace ktx::hex
