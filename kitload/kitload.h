// `kitload`: loads programs into the kit and reads them back from the
// command line, with no window: for a teacher preparing many kits, or a
// script that checks a student's program.
//
//   kitload [--port COM1..COM4|DEVICE|virtual] [--map COMn=DEVICE] OPERATION...
//
// The operations run in order over one connection: `write FILE.hex` (then
// verifies), `verify FILE.hex` (compares the file with the kit's memory),
// `read FIRST LAST FILE` (.hex or .asm by extension, HEX otherwise),
// `run [ADDR]`, `regs`. The files to write or verify are read (by the
// strict rules) and the files to read into checked before the port is
// opened, so a bad file sends nothing; a read is written whole or not at
// all, and a failure says the system's reason. `-q` leaves only the errors
// (and the requests to the user) on err, `-v` says each step as it starts
// and ends.
// Exit status: 0 done, 1 an operation failed, 2 bad usage.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "link/port_map.h"
#include "link/serial_port.h"

namespace ktx::kitload {

// One operation of the command line.
struct Operation {
    enum Kind { Write, Verify, Read, Run, Regs } kind;
    std::string file;                 // write, verify, read
    uint16_t first = 0, last = 0;     // read
    std::optional<uint16_t> address;  // run: where to start (else the present PC)
};

// How much kitload says on err.
enum class Verbosity {
    Quiet,    // errors and the requests to the user only
    Normal,   // the end of each operation too, and progress on a terminal
    Verbose,  // each step as it starts and ends, with its bytes and addresses
};

// What the command line asks for.
struct Options {
    bool help = false;
    bool version = false;                // print the version and end
    std::string port = "COM1";           // "COM1".."COM4", a device path or the virtual kit's name
    bool portGiven = false;              // --port or --virtual-kit was given
    link::PortMap portMap;               // the device behind each COM name
    bool verify = true;                  // read each write back
    Verbosity verbosity = Verbosity::Normal;  // what is said on err
    std::chrono::seconds resetWait{60};  // how long to wait for the kit's RESET
    std::chrono::seconds runLimit{10};   // how long a run may take
    std::vector<Operation> operations;
};

// The outcome of reading a command line.
struct Parsed {
    Options options;    // valid when error is empty
    std::string error;  // what is wrong, in Portuguese
};

// Reads the arguments that follow the program name.
Parsed parse(const std::vector<std::string>& args);

// The text --help prints.
std::string help();

// The line --version prints.
std::string versionLine();

// Exit statuses.
constexpr int kDone = 0, kFailed = 1, kBadUsage = 2;

// What the session needs from the world around it.
struct Io {
    std::ostream& out;                 // results (the register image)
    std::ostream& err;                 // messages and progress
    bool progress = false;             // err is a terminal: show progress there (not with -q)
    std::function<void()> pressReset;  // presses the kit's RESET (virtual kit), or empty
    std::function<void(const std::string&)>
        askUser;  // shows a request and waits for Enter, or empty
    std::function<void(std::chrono::milliseconds)> sleep;  // waits between polls
};

// Runs the operations of `options` over `port` (closed; opened here).
int run(const Options& options, link::SerialPort& port, const Io& io);

}  // namespace ktx::kitload
