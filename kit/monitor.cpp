#include "kit/monitor.h"

#include <utility>

#include "isa51/isa51.h"

namespace ktx::kit {

namespace {
constexpr uint8_t kAck = 'y';
constexpr uint8_t kClosed = 'n';
constexpr uint8_t kCloseRefused = '?';
constexpr uint8_t kModePc = 'P';
constexpr uint8_t kModeKeyboard = 'T';
constexpr uint8_t kSubEdit = 'E';       // cell write inside a RAM read
constexpr uint8_t kNoProgWindow = 'g';  // after an external cell write
constexpr uint8_t kWriteBit = 'B';      // bit write inside a bit change
constexpr uint8_t kStepWindow = 'E';    // a step that asks for a program window

constexpr int kIntRows = 6;
constexpr int kExtRows = 9;
constexpr int kProgRecords = 11;
constexpr int kRowBytes = 8;
constexpr int kPswExtraBytes = 5;
}  // namespace

std::array<uint8_t, kRegImageSize> registerImage(const Cpu8051& cpu) {
    const uint16_t pc = cpu.pc();
    return {
        cpu.readDirect(sfr::PSW),
        cpu.readDirect(sfr::ACC),
        cpu.readDirect(sfr::DPH),
        cpu.readDirect(sfr::DPL),
        cpu.readDirect(sfr::TH1),
        cpu.readDirect(sfr::TH0),
        cpu.readDirect(sfr::TCON),
        cpu.readDirect(sfr::TMOD),
        cpu.readDirect(sfr::IE),
        cpu.readDirect(sfr::IP),
        cpu.readDirect(sfr::TL1),
        cpu.readDirect(sfr::TL0),
        cpu.readDirect(sfr::SCON),
        cpu.readDirect(sfr::P1),
        cpu.readDirect(sfr::PCON),
        cpu.readDirect(sfr::B),
        cpu.readDirect(sfr::SP),
        static_cast<uint8_t>(pc >> 8),
        static_cast<uint8_t>(pc),
        cpu.reg(0),
        cpu.reg(1),
        cpu.reg(2),
        cpu.reg(3),
        cpu.reg(4),
    };
}

// ---------------------------------------------------------------------------
// Primitive waits

// Waits for one byte from the program, announcing readiness first. A byte
// already held is taken at once.
struct Monitor::ByteWait {
    Monitor& m;
    bool await_ready() {
        if (m.rxHeld_) {
            m.received_ = *std::exchange(m.rxHeld_, std::nullopt);
            return true;
        }
        m.announce();
        return false;
    }
    void await_suspend(std::coroutine_handle<> h) {
        m.wait_ = Wait::Byte;
        m.waiter_ = h;
    }
    uint8_t await_resume() const { return m.received_; }
};

// Waits until the program asks for a byte with a DTR change, then sends it.
struct Monitor::SendWait {
    Monitor& m;
    uint8_t b;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        m.pendingTx_ = b;
        m.wait_ = Wait::Dtr;
        m.waiter_ = h;
    }
    void await_resume() const {}
};

// After a 0Dh command: either the program asks for the ack (the menu's
// load; 'y' goes out and nullopt comes back) or it goes straight on with
// the first record's length (that byte comes back).
struct Monitor::ByteOrAckWait {
    Monitor& m;
    bool await_ready() {
        if (m.rxHeld_) {
            m.received_ = *std::exchange(m.rxHeld_, std::nullopt);
            m.ackTaken_ = false;
            return true;
        }
        m.announce();
        return false;
    }
    void await_suspend(std::coroutine_handle<> h) {
        m.pendingTx_ = kAck;
        m.ackTaken_ = false;
        m.wait_ = Wait::ByteOrDtr;
        m.waiter_ = h;
    }
    std::optional<uint8_t> await_resume() const {
        if (m.ackTaken_) return std::nullopt;
        return m.received_;
    }
};

// Lets the program run (runFor advances it) until the run is over.
struct Monitor::RunWait {
    Monitor& m;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        m.wait_ = Wait::Run;
        m.waiter_ = h;
    }
    void await_resume() const {}
};

Monitor::ByteWait Monitor::receiveByte() {
    return ByteWait{*this};
}
Monitor::SendWait Monitor::send(uint8_t b) {
    return SendWait{*this, b};
}
Monitor::ByteOrAckWait Monitor::byteOrAck() {
    return ByteOrAckWait{*this};
}

void Monitor::announce() {
    if (announced_) return;
    line_.toggleDsr();
    announced_ = true;
}

void Monitor::resumeWaiter() {
    std::coroutine_handle<> h = std::exchange(waiter_, {});
    wait_ = Wait::Nothing;
    if (h) h.resume();
}

// ---------------------------------------------------------------------------
// Events

Monitor::Monitor(Cpu8051& cpu, KitLine& line) : cpu_(cpu), line_(line) {}

Monitor::~Monitor() = default;

void Monitor::reset(KitMode mode) {
    firmware_.reset();  // abandons every exchange in progress
    waiter_ = {};
    wait_ = Wait::Nothing;
    run_.reset();
    rxHeld_.reset();
    idle_ = false;
    endAsked_ = false;
    mode_ = mode;
    // The program sets its DSR level on connect so that its first byte
    // goes without a change: the kit counts itself as announced.
    announced_ = true;
    firmware_ = firmware();
    firmware_.start();
}

void Monitor::receive(uint8_t b) {
    announced_ = false;  // the program has used up the last DSR change
    if (wait_ == Wait::Byte || wait_ == Wait::ByteOrDtr) {
        received_ = b;
        ackTaken_ = false;
        resumeWaiter();
    } else if (!rxHeld_) {
        rxHeld_ = b;
    }
}

void Monitor::dtrChanged() {
    if (wait_ == Wait::Run) {
        endAsked_ = true;  // the program asks now for the byte that ends the run
        return;
    }
    if (wait_ != Wait::Dtr && wait_ != Wait::ByteOrDtr) return;  // nothing to send
    ackTaken_ = (wait_ == Wait::ByteOrDtr);
    line_.transmit(pendingTx_);
    resumeWaiter();
}

uint64_t Monitor::runFor(uint64_t cycles) {
    if (wait_ != Wait::Run || cycles == 0) return 0;
    const RunResult r = run_->advance(cycles);
    if (r.reason != StopReason::Cycles) resumeWaiter();
    return r.cycles;
}

// ---------------------------------------------------------------------------
// Registers

uint8_t Monitor::readRegister(uint8_t code) const {
    if (code == kRegCodePcHigh) return static_cast<uint8_t>(cpu_.pc() >> 8);
    if (code == kRegCodePcLow) return static_cast<uint8_t>(cpu_.pc());
    return cpu_.readDirect(code);
}

void Monitor::writeRegister(uint8_t code, uint8_t value) {
    const uint16_t pc = cpu_.pc();
    if (code == kRegCodePcHigh) {
        cpu_.setPc(static_cast<uint16_t>(value << 8 | (pc & 0x00FF)));
    } else if (code == kRegCodePcLow) {
        cpu_.setPc(static_cast<uint16_t>((pc & 0xFF00) | value));
    } else {
        cpu_.writeDirect(code, value);
    }
}

// ---------------------------------------------------------------------------
// Blocks shared by the exchanges

MonitorTask<uint16_t> Monitor::receiveWord() {
    const uint8_t high = co_await receiveByte();
    const uint8_t low = co_await receiveByte();
    co_return static_cast<uint16_t>(high << 8 | low);
}

MonitorTask<> Monitor::sendRegImage() {
    for (uint8_t b : registerImage(cpu_)) co_await send(b);
}

MonitorTask<> Monitor::intWindow() {
    for (int row = 0; row < kIntRows; ++row) {
        const uint8_t a = co_await receiveByte();
        for (int i = 0; i < kRowBytes; ++i)
            co_await send(cpu_.readIndirect(static_cast<uint8_t>(a + i)));
    }
}

MonitorTask<> Monitor::extWindow() {
    for (int row = 0; row < kExtRows; ++row) {
        const uint16_t a = co_await receiveWord();
        for (int i = 0; i < kRowBytes; ++i)
            co_await send(cpu_.memory()[static_cast<uint16_t>(a + i)]);
    }
}

MonitorTask<> Monitor::progWindow() {
    uint16_t a = co_await receiveWord();
    const Cpu8051::Memory& mem = cpu_.memory();
    for (int k = 0; k < kProgRecords; ++k) {
        const uint8_t length = isa::instruction(mem[a]).length;
        co_await send(static_cast<uint8_t>(a >> 8));
        co_await send(static_cast<uint8_t>(a));
        co_await send(length);
        for (int i = 0; i < length; ++i) co_await send(mem[static_cast<uint16_t>(a + i)]);
        a = static_cast<uint16_t>(a + length);
    }
}

MonitorTask<> Monitor::closeWith(uint8_t first) {
    const uint8_t second = co_await receiveByte();
    co_await send(first == cmd::Close && second == cmd::Close ? kClosed : kCloseRefused);
}

MonitorTask<> Monitor::runProgram(std::optional<uint16_t> breakpoint, bool endAsked) {
    run_.emplace(cpu_, breakpoint);
    endAsked_ = false;
    co_await RunWait{*this};
    run_.reset();
    if (endAsked && !endAsked_)
        co_await send(kAck);  // the request has not come yet
    else
        line_.transmit(kAck);
}

// ---------------------------------------------------------------------------
// The firmware

MonitorTask<> Monitor::firmware() {
    line_.transmit(mode_ == KitMode::Pc ? kModePc : kModeKeyboard);
    std::optional<uint8_t> next;
    for (;;) {
        if (!next) {
            idle_ = true;
            next = co_await receiveByte();
            idle_ = false;
        }
        const uint8_t c = *std::exchange(next, std::nullopt);
        next = co_await command(c);
    }
}

MonitorTask<std::optional<uint8_t>> Monitor::command(uint8_t c) {
    // Worked from its keypad, the kit only loads and saves over the line.
    const bool keyboardCommand = c == cmd::LoadProg || c == cmd::ReadRange ||
                                 c == cmd::ReadProg || c == cmd::Close;
    if (mode_ == KitMode::Keyboard && !keyboardCommand) co_return std::nullopt;
    switch (c) {
        case cmd::GetData:
            co_await getData();
            break;
        case cmd::ReadRamInt:
            co_await readRamInt();
            break;
        case cmd::ReadRamExt:
            co_await readRamExt();
            break;
        case cmd::WriteRegEsp:
            co_await writeRegEsp();
            break;
        case cmd::ChangeBit:
            co_await changeBit();
            break;
        case cmd::FillRamInt:
            co_await fill(true);
            break;
        case cmd::FillRamExt:
            co_await fill(false);
            break;
        case cmd::ReadProg:
            co_await readProg();
            break;
        case cmd::RunToBreakPoint:
            co_await runToBreakPoint();
            break;
        case cmd::LoadProg:
            co_await loadProg();
            break;
        case cmd::ReadRange:
            co_await readRange();
            break;
        case cmd::Run:
            co_await run();
            break;
        case cmd::Step:
            co_return co_await stepChain();
        case cmd::Close:
            co_return co_await closeFromIdle();
        default:
            break;  // fits no exchange: ignored
    }
    co_return std::nullopt;
}

MonitorTask<> Monitor::getData() {
    co_await send(cmd::GetData);  // the echo
    co_await progWindow();
    co_await extWindow();
    co_await intWindow();
    co_await sendRegImage();
}

MonitorTask<> Monitor::readRamInt() {
    co_await send(kAck);
    co_await intWindow();
    uint8_t b = co_await receiveByte();
    while (b == kSubEdit) {
        co_await send(kAck);
        const uint8_t a = co_await receiveByte();
        co_await receiveByte();  // 'w' or 'W': which digit was typed
        co_await send(kAck);
        const uint8_t value = co_await receiveByte();
        cpu_.writeIndirect(a, value);
        co_await send(cpu_.readIndirect(a));
        b = co_await receiveByte();
    }
    co_await closeWith(b);
}

MonitorTask<> Monitor::readRamExt() {
    co_await send(kAck);
    co_await extWindow();
    uint8_t b = co_await receiveByte();
    while (b == kSubEdit) {
        co_await send(kAck);
        const uint16_t a = co_await receiveWord();
        co_await receiveByte();  // 'w' or 'W'
        co_await send(kAck);
        const uint8_t value = co_await receiveByte();
        cpu_.memory()[a] = value;
        co_await send(cpu_.memory()[a]);
        b = co_await receiveByte();
        if (b == 0x00) {  // the written byte is listed: program window again
            co_await progWindow();
            b = co_await receiveByte();
        } else if (b == kNoProgWindow) {
            b = co_await receiveByte();
        }
    }
    co_await closeWith(b);
}

MonitorTask<> Monitor::writeRegEsp() {
    co_await send(kAck);
    co_await sendRegImage();  // the state before the write
    const uint8_t code = co_await receiveByte();
    co_await receiveByte();  // the code comes twice
    const uint8_t value = co_await receiveByte();
    writeRegister(code, value);
    co_await send(readRegister(code));
    if (code == kRegCodePcLow) {
        co_await receiveByte();  // 'P'
        co_await progWindow();
    } else if (code == sfr::PSW) {
        for (int n = 0; n < kPswExtraBytes; ++n) co_await send(cpu_.reg(n));
    }
    const uint8_t b = co_await receiveByte();
    co_await closeWith(b);
}

MonitorTask<> Monitor::changeBit() {
    co_await send(kAck);
    const uint8_t bit = co_await receiveByte();
    co_await send(cpu_.readBit(bit) ? 1 : 0);
    const uint8_t b = co_await receiveByte();  // 'F' reads only, 'B' writes
    if (b == kWriteBit) {
        const uint8_t value = co_await receiveByte();
        cpu_.writeBit(bit, value != 0);
    }
    co_await intWindow();
    co_await sendRegImage();
}

MonitorTask<> Monitor::fill(bool internal) {
    co_await send(kAck);
    const uint16_t first = co_await receiveWord();
    const uint16_t last = co_await receiveWord();
    const uint8_t value = co_await receiveByte();
    if (internal) {
        for (uint32_t a = first; a <= last && a <= 0xFF; ++a)
            cpu_.writeIndirect(static_cast<uint8_t>(a), value);
    } else {
        for (uint32_t a = first; a <= last; ++a) cpu_.memory()[a] = value;
    }
    co_await send(kAck);
    if (internal)
        co_await intWindow();
    else
        co_await extWindow();
}

MonitorTask<> Monitor::readProg() {
    co_await send(kAck);
    co_await progWindow();
    const uint8_t b = co_await receiveByte();
    co_await closeWith(b);
}

MonitorTask<> Monitor::runToBreakPoint() {
    co_await send(kAck);
    const uint16_t breakpoint = co_await receiveWord();
    co_await runProgram(breakpoint, false);
    co_await progWindow();
    co_await extWindow();
    co_await intWindow();
    co_await sendRegImage();
}

MonitorTask<> Monitor::loadProg() {
    // The menu's load asks for an ack; the load after the editor's connect
    // (and the keyboard-mode load) goes straight on with the records, so
    // the 0Dh just taken was the first record's mark.
    std::optional<uint8_t> length = co_await byteOrAck();
    for (;;) {
        if (!length) {
            const uint8_t mark = co_await receiveByte();  // record mark, 0Dh
            if (mark == cmd::Close) {
                // The program gave the load up (a line it could not read):
                // the records so far stay, and the close is answered.
                co_await closeWith(mark);
                co_return;
            }
            length = co_await receiveByte();
        }
        if (*length == 0) break;  // the end record
        uint16_t a = co_await receiveWord();
        for (int i = 0; i < *length; ++i) {
            cpu_.memory()[a] = co_await receiveByte();
            a = static_cast<uint16_t>(a + 1);
        }
        length.reset();
    }
}

MonitorTask<> Monitor::readRange() {
    co_await send(kAck);
    const uint16_t first = co_await receiveWord();
    const uint16_t last = co_await receiveWord();
    for (uint32_t a = first; a <= last; ++a) co_await send(cpu_.memory()[a]);
    co_await send(kAck);
}

MonitorTask<> Monitor::run() {
    co_await send(kAck);
    co_await runProgram(std::nullopt, true);
    co_await intWindow();
    co_await extWindow();
    co_await sendRegImage();
    co_await progWindow();
}

MonitorTask<std::optional<uint8_t>> Monitor::stepChain() {
    for (;;) {
        co_await send(kAck);
        cpu_.step();
        co_await sendRegImage();
        if (co_await receiveByte() == kStepWindow) co_await progWindow();
        co_await extWindow();
        co_await intWindow();
        const uint8_t b = co_await receiveByte();
        if (b == cmd::Step) continue;  // multi-stop: the next step follows at once
        if (b == cmd::Close) {
            co_await send(kClosed);
            co_return std::nullopt;
        }
        co_return b;
    }
}

MonitorTask<std::optional<uint8_t>> Monitor::closeFromIdle() {
    const uint8_t b = co_await receiveByte();
    if (b != cmd::Close) co_return b;  // a lone 'F': the byte is a command
    co_await send(kClosed);
    co_return std::nullopt;
}

}  // namespace ktx::kit
