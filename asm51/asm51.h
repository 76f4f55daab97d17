// asm51: an 8051 cross-assembler in the syntax of Intel's ASM51.
//
// The assembler reads every file (the source, $INCLUDE files, the mod51
// definitions) through Options::readFile when one is given, so that it can
// run on text held in memory; otherwise from the disk. assemble() returns
// the listing, the Intel HEX text and the messages; assembleToFiles() is what
// the command-line program does: it writes <base>.lst and, on a clean
// assembly, <base>.HEX next to the source.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::asm51 {

// Reads a whole file; nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// Reads a file from the disk; when the exact name is missing, a file of the
// same directory whose name differs only in letter case is read instead.
std::optional<std::string> readDiskFile(const std::string& path);

// What the assembler needs besides the source.
struct Options {
    std::string mod51Path = "mod51";  // file read by the $MOD51 control
    FileReader readFile;  // every file read goes through here; left empty: from the disk
    // With readFile empty: map disk files into memory instead of copying them
    // (quicker for long sources). A file cut short during the assembly then
    // raises SIGBUS, which the caller must be ready to handle.
    bool mapFiles = false;
};

// One message about a source line.
struct Diagnostic {
    bool error = true;    // false for a warning
    std::string file;     // the file that holds the line, as named to the assembler
    int line = 0;         // line number within that file, from 1
    std::string message;  // text for the student, without the "*** ERROR" prefix
};

// A run of code bytes at consecutive addresses.
struct CodeBlock {
    uint16_t address = 0;        // address of the first byte
    std::vector<uint8_t> bytes;  // at least one byte
};

// Everything one assembly produces.
struct Result {
    bool sourceRead = false;              // false: the source could not be read; nothing else set
    int errorCount = 0;                   // errors, as counted in the closing banner
    int warningCount = 0;                 // warnings (ignored controls and the like)
    std::vector<Diagnostic> diagnostics;  // errors and warnings in listing order
    std::vector<CodeBlock> code;          // the code, ascending addresses, blocks not touching
    std::string listing;                  // the listing file's text
    std::string hex;                      // the Intel HEX file's text; empty when errorCount > 0
};

// Assembles the source file `sourcePath`.
Result assemble(const std::string& sourcePath, const Options& options = {});

// Intel HEX text for `code`: data records of at most 16 bytes in the blocks'
// order, upper-case digits, then the end record ":00000001FF".
std::string intelHex(const std::vector<CodeBlock>& code);

// The banner that closes every listing, e.g. "VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND".
std::string closingBanner(int errorCount);

// Names of the files written for a source: the source's name, in its
// directory, with its extension replaced by ".lst" and ".hex", in the case
// of the source's name: "prog.asm" gives prog.lst and prog.hex, "PROG.ASM"
// gives PROG.LST and PROG.HEX (the extension's letters decide, or the
// name's when it has no extension; upper case when they hold no lower-case
// letter).
struct OutputPaths {
    std::string listing;  // <base>.lst
    std::string hex;      // <base>.hex
};

// The listing and HEX file names for `sourcePath`; `hexPath`, when not
// empty, names the HEX file instead.
OutputPaths outputPaths(const std::string& sourcePath, const std::string& hexPath = {});

// Exit status of the command-line program.
enum ExitStatus : int {
    kExitClean = 0,     // assembled without errors
    kExitErrors = 1,    // the listing reports errors; no HEX file
    kExitNoSource = 2,  // the source could not be read (or nothing could be written)
};

// Assembles `sourcePath` and writes its listing and, on a clean assembly,
// its HEX file (a stale HEX file of the same name is removed otherwise),
// under `hexPath` when it is not empty. `summary` receives one line for the
// terminal and `diagnostics`, when given, the errors and warnings of the
// listing. Returns the exit status.
int assembleToFiles(const std::string& sourcePath, const Options& options, std::string* summary,
                    const std::string& hexPath = {},
                    std::vector<Diagnostic>* diagnostics = nullptr);

// A message in the compilers' form that terminals, make and editors know:
// "FILE:LINE: erro: text" or "FILE:LINE: aviso: text".
std::string diagnosticLine(const Diagnostic& d);

// Where the command-line program finds mod51 when no option names it: next
// to the program itself, else in ../share/ktx5170 beside its directory.
std::string defaultMod51Path(const std::string& programPath);

}  // namespace ktx::asm51
