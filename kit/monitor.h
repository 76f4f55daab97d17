// The KTX-5170's monitor firmware, as the program on the other end of the
// cable sees it.
//
// The monitor is driven by events: a byte from the program, a change of DTR,
// RESET, and time to run the user's program. It answers them under the byte
// handshake: it changes DSR once each time it becomes ready to take one byte
// (and never twice for the same byte), and it puts one byte on the line for
// each DTR change that finds a reply waiting; a DTR change with nothing to
// send is ignored, not saved for later. Bytes the program takes without
// asking: 'P' or 'T' after RESET, and 'y' when a run ends.
//
// The 'y' that ends a free run (13h) answers the DTR change the program
// makes right after the run's ack: the kit sends it when the run is over
// and that change has come, in whichever order. Sent unasked, it could
// reach the program while it is still reading the ack of a short run, and
// the program's reception drops every byte after the first. A run to a
// breakpoint (0Ch) gets no such request; its 'y' goes as soon as it stops.
//
// The firmware is written as coroutines, one per command, each walking the
// kit's side of its exchange in order; nested blocks (register image, RAM
// windows, program window) are coroutines of their own.
//
// Choices the program's side leaves open, made here:
// - Register image bytes 19-23, and the 5 bytes after a PSW write: R0-R4 of
//   the register bank then selected.
// - Internal RAM windows and cell writes use indirect addressing: addresses
//   80h-FFh hold no RAM, read as FFh and drop writes. An internal fill covers
//   first..last within 00h-FFh (nothing when first > last).
// - All 64 KB are RAM: program and external data share one address space.
// - A close that is not 'F','F' is answered with '?' instead of 'n'.
// - A byte that fits no exchange while waiting for a command is ignored.
//   A byte that arrives while the monitor is not waiting for one is held,
//   like the 8051's receive buffer (one byte; later ones are lost), and is
//   taken by the next read.
// - In a load, a close ('F', 'F') where a record's 0Dh belongs ends the load
//   and is answered like any close; the records before it stay.
// - In keyboard mode the monitor takes load records, the save commands
//   (0Eh, 07h) and a close at any time, and ignores the other commands.
// - A run to breakpoint executes at least one instruction before it looks
//   at the program counter, and also ends when the program returns.
// - A step that ends on something other than 'F' or a new 14h takes that
//   byte as the next command.
#pragma once

#include <array>
#include <coroutine>
#include <cstdint>
#include <optional>

#include "kit/cpu8051.h"
#include "kit/monitor_task.h"
#include "kit/program_run.h"

namespace ktx::kit {

// The monitor's end of the serial line.
class KitLine {
public:
    virtual ~KitLine() = default;
    // Changes the level of DSR.
    virtual void toggleDsr() = 0;
    // Puts one byte on the line to the program.
    virtual void transmit(uint8_t b) = 0;
};

// The kit's two modes, chosen on the kit and read at RESET.
enum class KitMode : uint8_t { Pc, Keyboard };

// Command bytes of the monitor.
namespace cmd {
constexpr uint8_t GetData = '*', ReadRamInt = 0x01, ReadRamExt = 0x02, WriteRegEsp = 0x03,
                  ChangeBit = 0x04, FillRamInt = 0x05, FillRamExt = 0x06, ReadProg = 0x07,
                  RunToBreakPoint = 0x0C, LoadProg = 0x0D, ReadRange = 0x0E, Run = 0x13,
                  Step = 0x14, Close = 'F';
}

// Register codes of the program-counter halves in a register write.
constexpr uint8_t kRegCodePcHigh = 0x7A, kRegCodePcLow = 0x10;

// Size of the register image.
constexpr int kRegImageSize = 24;

// The 24-byte register image, in the order the monitor sends it.
std::array<uint8_t, kRegImageSize> registerImage(const Cpu8051& cpu);

class Monitor {
public:
    // The monitor works on `cpu` (and its memory) and talks through `line`;
    // both must outlive it. It stays inert until the first reset().
    Monitor(Cpu8051& cpu, KitLine& line);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // RESET: drops whatever exchange or run was in progress, sends 'P' (PC
    // mode) or 'T' (keyboard mode) and waits for a command. The monitor
    // counts its readiness for that first command as already announced.
    // The CPU itself is reset by the caller.
    void reset(KitMode mode);

    // A byte has arrived from the program.
    void receive(uint8_t b);
    // DTR has changed level.
    void dtrChanged();

    // Runs the user's program for at least `cycles` machine cycles (the last
    // instruction may go past) when a run is in progress, or until it stops;
    // returns the cycles used (0 when nothing runs).
    uint64_t runFor(uint64_t cycles);

    // True while a run or a run to breakpoint is executing the program.
    bool running() const { return wait_ == Wait::Run; }
    // True while the monitor waits for a command byte.
    bool idle() const { return idle_; }
    // The mode read at the last RESET.
    KitMode mode() const { return mode_; }

private:
    enum class Wait : uint8_t { Nothing, Byte, Dtr, ByteOrDtr, Run };

    // ---- Primitive waits (awaitables) ----
    struct ByteWait;
    struct SendWait;
    struct ByteOrAckWait;
    struct RunWait;
    ByteWait receiveByte();
    SendWait send(uint8_t b);
    ByteOrAckWait byteOrAck();
    void announce();
    void resumeWaiter();

    // ---- Firmware ----
    MonitorTask<> firmware();
    MonitorTask<std::optional<uint8_t>> command(uint8_t c);
    MonitorTask<uint16_t> receiveWord();
    MonitorTask<> sendRegImage();
    MonitorTask<> intWindow();
    MonitorTask<> extWindow();
    MonitorTask<> progWindow();
    MonitorTask<> closeWith(uint8_t first);
    // Runs the program; `endAsked` waits for the program's DTR request
    // before the closing 'y' (free run).
    MonitorTask<> runProgram(std::optional<uint16_t> breakpoint, bool endAsked);

    MonitorTask<> getData();
    MonitorTask<> readRamInt();
    MonitorTask<> readRamExt();
    MonitorTask<> writeRegEsp();
    MonitorTask<> changeBit();
    MonitorTask<> fill(bool internal);
    MonitorTask<> readProg();
    MonitorTask<> runToBreakPoint();
    MonitorTask<> loadProg();
    MonitorTask<> readRange();
    MonitorTask<> run();
    MonitorTask<std::optional<uint8_t>> stepChain();
    MonitorTask<std::optional<uint8_t>> closeFromIdle();

    uint8_t readRegister(uint8_t code) const;
    void writeRegister(uint8_t code, uint8_t value);

    Cpu8051& cpu_;
    KitLine& line_;
    KitMode mode_ = KitMode::Pc;
    MonitorTask<> firmware_;

    Wait wait_ = Wait::Nothing;
    std::coroutine_handle<> waiter_;  // the coroutine the wait belongs to
    uint8_t pendingTx_ = 0;           // reply sent on the next DTR change
    uint8_t received_ = 0;            // byte that ended a byte wait
    bool ackTaken_ = false;           // a ByteOrDtr wait ended with the ack
    std::optional<uint8_t> rxHeld_;   // byte that came while nobody waited
    bool announced_ = false;          // DSR changed, no byte since
    bool idle_ = false;
    bool endAsked_ = false;  // DTR changed during a free run
    std::optional<ProgramRun> run_;
};

}  // namespace ktx::kit
