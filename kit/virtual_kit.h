// The virtual KTX-5170: an 8051 with 64 KB of memory, the kit's monitor,
// its RESET button and PC/keyboard switch, and its end of the serial cable.
//
// The program reaches it through `VirtualKitPort`, the same port interface
// as the real serial port. There is no thread: the user's program runs
// inside the port calls (and inside advance(), which the kit's window calls
// from a timer), at the kit's clock of 11.0592 MHz (921,600 machine cycles
// per second) in real time, or as fast as possible for tests. Everything
// happens on the caller's thread; the kit is not thread-safe.
//
// The kit does not know when the program closes its port: a run goes on,
// and a reply sent while the port is closed is lost. Closing the port drops
// DTR like a real port. RESET always brings the monitor back to waiting for
// a command; it leaves the memories as they are.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "board/board.h"
#include "kit/board_wiring.h"
#include "kit/cpu8051.h"
#include "kit/monitor.h"
#include "link/serial_port.h"

namespace ktx::kit {

// How the kit's time relates to the wall clock.
enum class KitClock : uint8_t {
    RealTime,  // the program runs at the kit's speed
    Fast,      // each time step runs a fixed slice of machine cycles
};

class VirtualKit final : private KitLine {
public:
    // Machine cycles per second at 11.0592 MHz, 12 clocks per cycle.
    static constexpr uint64_t kCyclesPerSecond = 921'600;
    // Longest stretch of wall time one time step makes up for.
    static constexpr std::chrono::milliseconds kMaxCatchUp{50};
    // Bytes the program's input queue holds (the driver's buffer).
    static constexpr size_t kInputQueueSize = 1024;
    // Machine cycles between two looks at the ports while a program runs
    // (1 ms).
    static constexpr uint64_t kP1SampleCycles = 922;

    // A kit just switched on in PC mode: memories cleared, CPU and monitor
    // reset (the 'P' goes nowhere: no port is open yet).
    explicit VirtualKit(KitClock clock = KitClock::RealTime);
    VirtualKit(const VirtualKit&) = delete;
    VirtualKit& operator=(const VirtualKit&) = delete;

    // ---- The kit's controls ----
    // The RESET button: 8051 reset of the CPU, monitor back to waiting for
    // a command, 'P' or 'T' sent after it. DSR is on after RESET.
    void pressReset();
    // The PC/keyboard switch; the monitor reads it at the next RESET.
    void setModeSwitch(KitMode mode) { modeSwitch_ = mode; }
    // Position of the PC/keyboard switch.
    KitMode modeSwitch() const { return modeSwitch_; }

    // ---- Time ----
    // Lets a run in progress catch up with the time passed since the last
    // step (real time, at most kMaxCatchUp) or run one slice (fast).
    void advance();
    // Machine cycles one time step runs with the fast clock.
    void setFastSlice(uint64_t cycles) { fastSlice_ = cycles; }
    // Where the real-time clock reads the time (steady_clock unless a test
    // sets its own).
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
    void setTimeSource(TimeSource now);

    // ---- Inside the kit ----
    // The 8051.
    Cpu8051& cpu() { return cpu_; }
    const Cpu8051& cpu() const { return cpu_; }
    // The 64 KB of program and external data memory.
    Cpu8051::Memory& memory() { return memory_; }
    // The monitor firmware.
    const Monitor& monitor() const { return monitor_; }
    // P1's latch, which the kit's eight LEDs show.
    uint8_t port1() const { return cpu_.readDirect(sfr::P1); }
    // How bright each of P1's LEDs has looked since the last call, from 0
    // (dark) to 255 (lit), bit 0 first: the share of the running program's
    // time during which the bit was 1, looked at every kP1SampleCycles; the
    // latch when no program ran since the last call.
    std::array<uint8_t, 8> takeP1Levels() { return takePortLevels()[1]; }
    // The same for each of the four ports (P0 first), all of them counted
    // afresh from now on (takeP1Levels() starts them afresh too).
    std::array<std::array<uint8_t, 8>, 4> takePortLevels();

    // ---- The lab board ----
    // Wires `board` to the 8051's pins in place of the board there was
    // (nullptr: none, every pin released). Build it with the CPU's present
    // cycle as its start: its time is the CPU's cycle count.
    void setBoard(std::unique_ptr<board::Board> board);
    // The board on the pins, if any.
    board::Board* board() { return board_.get(); }
    const board::Board* board() const { return board_.get(); }
    // Passes what the user did on the board (a button, a key, a typed byte,
    // at the board's now()) on to the pins; the kit does it itself after
    // running and after every byte from the program.
    void syncBoard() {
        if (wiring_) wiring_->sync();
    }

    // ---- The cable, kit side ----
    // Level of DSR.
    bool dsr() const { return dsr_; }
    // Level of DTR as driven by the open port (off while no port is open).
    bool dtr() const { return dtr_; }

    // ---- The cable, program side (used by VirtualKitPort) ----
    // Plugs a port in; false when another port already is.
    bool plugPort();
    // Unplugs the port: DTR drops, the input queue is lost.
    void unplugPort();
    // True while a port is plugged in.
    bool portPlugged() const { return plugged_; }
    // The program drives DTR.
    void driveDtr(bool on);
    // The program transmits one byte.
    void hostTransmit(uint8_t b);
    // Bytes the kit has sent that the program has not read.
    std::deque<uint8_t>& hostInput() { return input_; }

private:
    // KitLine
    void toggleDsr() override { dsr_ = !dsr_; }
    void transmit(uint8_t b) override;
    // A run that started since `wasRunning` was read is owed time from now.
    void startClockIfRunStarted(bool wasRunning);
    // Lets a run in progress go on for at least `cycles` machine cycles, in
    // slices between which P1 is sampled; returns the cycles used.
    uint64_t runSampled(uint64_t cycles);

    Cpu8051::Memory memory_{};
    Cpu8051 cpu_{memory_};
    Monitor monitor_{cpu_, *this};
    std::unique_ptr<board::Board> board_;
    std::unique_ptr<BoardWiring> wiring_;  // destroyed before the board
    KitMode modeSwitch_ = KitMode::Pc;

    KitClock clock_;
    uint64_t fastSlice_ = 100'000;
    TimeSource now_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastStep_;
    int64_t owedCycles_ = 0;     // cycles due but not yet run (negative: run ahead)
    uint64_t owedFraction_ = 0;  // leftover, in cycle-nanoseconds
    // Per port and bit: cycles it was 1 since the last take.
    std::array<std::array<uint64_t, 8>, 4> portOnCycles_{};
    uint64_t portCycles_ = 0;  // cycles run since the last take

    bool plugged_ = false;
    bool dtr_ = false;
    bool dsr_ = true;
    std::deque<uint8_t> input_;
};

// The virtual kit behind the serial-port interface of the link. The kit
// must outlive the port; ports may come and go (one open at a time).
class VirtualKitPort final : public link::SerialPort {
public:
    // A closed port on `kit`.
    explicit VirtualKitPort(VirtualKit& kit) : kit_(kit) {}
    // Closes the port.
    ~VirtualKitPort() override;

    // The kit behind the port.
    VirtualKit& kit() { return kit_; }

    bool open() override;
    bool isOpen() const override { return open_; }
    void close() override;
    bool makeConnected() override;
    void setDtr(bool on) override;
    bool modemStatus(uint32_t& status) override;
    void transmitChar(uint8_t c) override;
    int inputCount() override;
    std::vector<uint8_t> read(int n) override;
    void purge(bool input, bool output) override;

private:
    VirtualKit& kit_;
    bool open_ = false;
};

}  // namespace ktx::kit
