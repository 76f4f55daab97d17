// Loading an Intel HEX program into the kit, and reading it back to verify.
//
// The load sends the file's records as it reads them, line by line, by the
// kit loader's rules (transfer/hex.h): for every line a 0Dh, the count and,
// for a count other than 00, the address and the data bytes. No byte of the
// kit acknowledges a record. A record of count 00 ends the load in PC mode;
// in keyboard mode the lines after it are sent as further records.
//
// Every line is checked before any byte of it is sent: a refused line
// (no ':', too short for its count, a non-hex digit) stops the load there,
// and the records before it stay loaded.
//
// Before a load sends anything, checkRecords() looks at every record it will
// send: one that runs past FFFFh (its bytes would wrap onto the reset
// vector) or gives an address a byte other than an earlier record gave it is
// refused with nothing sent; wrong checksums are listed for the caller, who
// asks the user (the loader itself does not examine them).
//
// Where the file leaves the kit inside its loading mode (no end record, or
// records after the last one in keyboard mode), the load ends it with an end
// record of its own, so that the kit takes commands again. Blank lines at the
// end of a file are not records.
//
// The load command itself (0Dh and its ack, sent by the menu's load in PC
// mode) is the caller's, as are the messages and the views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/kit_commands.h"
#include "transfer/hex.h"

namespace ktx::transfer {

// Progress of a transfer: `done` of `total` bytes.
using Progress = std::function<void(size_t done, size_t total)>;

// How a load ended.
enum class LoadEnd {
    Completed,  // the kit received the end of the load (the file's end record or one added)
    BadLine,    // a line was refused; nothing of it was sent
    LinkLost,   // a send failed: the link has been torn down
};

// What a load did.
struct LoadResult {
    LoadEnd end = LoadEnd::Completed;
    hex::Error error;             // the refused line (BadLine)
    std::string startText;        // columns 4-7 of the first data record ("" when none)
    bool endRecordAdded = false;  // the file did not end the load: the load sent an end record
    size_t records = 0;           // data records sent
    hex::Image sent;              // what the data records put into the kit's memory
};

// How to load.
struct LoadOptions {
    bool keyboardMode = false;  // go on after a record of count 00
    Progress progress;          // data bytes sent, of all the file will send
};

// Sends the records of Intel HEX `text` to the kit.
LoadResult sendRecords(link::KitCommands& kit, std::string_view text, const LoadOptions& options);

// What a file's check before its load found.
struct LoadCheck {
    hex::Error refusal;                    // a record that must not be sent (kind None: none)
    std::vector<hex::Error> badChecksums;  // records with a wrong checksum, in line order
};

// Checks the records a load of `text` would send, up to the first line the
// load would refuse (whose refusal the load itself reports).
LoadCheck checkRecords(std::string_view text, bool keyboardMode);

// The loader's text of an image: every run of loaded bytes as data records
// of 32 bytes, then the end record. What a tool loads after reading a file
// by the strict rules (whose other record types the loader would take for
// data).
std::string loadText(const hex::Image& image);

// ---- Verifying ----

// One byte that did not read back as loaded.
struct Mismatch {
    uint16_t address;
    uint8_t expected;  // the byte loaded
    uint8_t found;     // the byte the kit holds
};

// What a verify found.
struct VerifyResult {
    link::Outcome outcome = link::Outcome::Ok;  // LinkLost: the link has been torn down
    size_t compared = 0;                        // bytes read back and compared
    size_t differing = 0;                       // bytes that differ
    std::vector<Mismatch> first;                // the first differences, in address order
};

// Most differences a verify lists one by one.
constexpr size_t kMaxListedMismatches = 8;

// The runs of loaded addresses of an image, as (first, last) pairs in
// address order.
std::vector<std::pair<uint16_t, uint16_t>> loadedRanges(const hex::Image& image);

// Reads every run of loaded addresses back (0Eh) and compares it with what
// was loaded.
VerifyResult verify(link::KitCommands& kit, const hex::Image& loaded, const Progress& progress);

}  // namespace ktx::transfer
