// Intel HEX records: reading them as the kit loader does, and writing them.
//
// The loader reads a line by fixed columns, counted from 1: column 1 must be
// ':', columns 2-3 hold the byte count LL, 4-7 the load address, 8-9 the
// record type (not examined), then 2 hex digits per data byte from column 10
// and finally a checksum (not examined). Digits may be upper or lower case.
// A count of 00 ends the load, whatever the type; any other count is data.
// Lines too short for their count, and non-hex digits where a value is read,
// are rejected with an error that names the line.
#pragma once

#include <cstdint>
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
};

// Why a line or a file was rejected.
enum class ErrorKind {
    None,
    MissingRecordMark,  // the line does not begin with ':' (an empty line included)
    MissingCount,       // the line ends before its two count digits
    ShorterThanCount,   // the line ends before the data its count announces
    NotHexDigit,        // a non-hex character where the loader reads a value
    MissingChecksum,    // checksum requested and the line has none
    BadChecksum,        // checksum requested and it does not match
    CannotOpen,         // the file could not be read
};

// A rejection: what is wrong and where.
struct Error {
    ErrorKind kind = ErrorKind::None;
    int line = 0;    // line number, from 1
    int column = 0;  // column of the offending character, from 1 (NotHexDigit)
};

// Result of parsing one line: a record, or an error.
struct ParsedLine {
    std::optional<Record> record;  // set when the line was accepted
    Error error;                   // kind None when the line was accepted
};

// Parses one line (a trailing CR or LF is ignored) as the loader reads it.
// The checksum is not examined; `lineNumber` only labels the error.
ParsedLine parseLine(std::string_view line, int lineNumber);

// Portuguese message for an error, for the user. A missing record mark gives
// the loader's own "Formato fora dos Padrões!" message.
std::string formatError(const Error& error);

// Appends the type-00 records of `bytes` placed from `start` on: records
// of `recordSize` bytes (the last holds the remainder), upper-case digits,
// each ending in `lineEnd`. Addresses wrap within 64 KB. Throws
// std::invalid_argument unless 1 <= recordSize <= 255.
void appendDataRecords(std::string& out, uint16_t start, std::span<const uint8_t> bytes,
                       int recordSize, std::string_view lineEnd);

// Intel HEX text of `bytes` placed from `start` on: type-00 records of
// `recordSize` bytes (the last holds the remainder), upper-case digits, each
// ending in CR LF, then ":00000001FF" with no line break. Addresses wrap
// within 64 KB. Throws std::invalid_argument unless 1 <= recordSize <= 255.
std::string writeRecords(uint16_t start, std::span<const uint8_t> bytes, int recordSize);

// The kit program save format: records of 32 bytes.
inline std::string writeProgram(uint16_t start, std::span<const uint8_t> bytes) {
    return writeRecords(start, bytes, 32);
}

// A 64 KB memory image filled from an Intel HEX file.
struct Image {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0);  // unloaded bytes are 0
    std::vector<bool> loaded = std::vector<bool>(0x10000, false);    // bytes a record set
    std::optional<uint16_t> start;  // address of the first data record
    bool ended = false;             // an end record (count 00) was reached
};

// Result of reading a whole file: the image, or the first error.
struct ImageResult {
    Image image;  // what was loaded up to the error
    Error error;  // kind None on success
};

// Reads Intel HEX text line by line as the loader does, stopping at the first
// record of count 00 (lines after it are not read). With `verifyChecksums`
// each record must also carry a correct checksum.
ImageResult readImage(std::string_view text, bool verifyChecksums = false);

// Reads the file at `path` with readImage.
ImageResult readImageFile(const std::string& path, bool verifyChecksums = false);

}  // namespace ktx::hex
