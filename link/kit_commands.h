// The command set of the kit's monitor.
//
// Every exchange is a fixed sequence of byte operations of the Link, and
// stops at its first failure without sending anything more. The blocks that
// recur inside the exchanges (register image, RAM windows, program window)
// are received here and handed, as they arrive, to a BlockSink: the views
// show them, tests record them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "isa51/decoder/decoder.h"
#include "link/link.h"

namespace ktx::link {

// Command bytes.
enum KitCommand : uint8_t {
    Cmd_Read_RamInt = 0x01,
    Cmd_Read_RamExt = 0x02,
    Cmd_Write_RegEsp = 0x03,
    Cmd_Change_Bit = 0x04,
    Cmd_Fill_RamInt = 0x05,
    Cmd_Fill_RamExt = 0x06,
    Cmd_Read_Prog = 0x07,
    Cmd_Run_To_BreakPoint = 0x0C,
    Cmd_Load_Prog = 0x0D,
    Cmd_Read_Range = 0x0E,
    Cmd_Run = 0x13,
    Cmd_Step = 0x14,
    Cmd_Get_Data = 0x2A,
};

// Bytes with a meaning inside an exchange.
constexpr uint8_t Sub_Edit = 'E';        // a cell write, or a program window follows
constexpr uint8_t Mark_High = 'w';       // the first digit of the cell changed
constexpr uint8_t Mark_Low = 'W';        // only the second digit changed
constexpr uint8_t Sub_No_Prog = 0x00;    // no program window follows
constexpr uint8_t Sub_Prog_Skip = 'g';   // external write outside the program window
constexpr uint8_t Sub_Prog_At_PC = 'P';  // program window at the new PC
constexpr uint8_t Sub_Bit_Write = 'B';   // the bit command writes
constexpr uint8_t Sub_Close = 'F';       // ends a bit read, closes a step or a command
constexpr uint8_t Reply_Closed = 'n';    // the kit's answer to a close

// Register codes of the register write that are not SFR addresses.
constexpr uint8_t kCodePcHigh = 0x7A;
constexpr uint8_t kCodePcLow = 0x10;
constexpr uint8_t kCodePsw = 0xD0;

// Rows in the RAM windows and lines in the program window.
constexpr int kIntRows = 6;
constexpr int kExtRows = 9;
constexpr int kProgLines = 11;

// The 24-byte register image, in the order the kit sends it.
struct RegImage {
    std::array<uint8_t, 24> bytes{};
    uint8_t psw() const { return bytes[0]; }
    uint8_t acc() const { return bytes[1]; }
    uint16_t dptr() const { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }
    uint8_t th1() const { return bytes[4]; }
    uint8_t th0() const { return bytes[5]; }
    uint8_t tcon() const { return bytes[6]; }
    uint8_t tmod() const { return bytes[7]; }
    uint8_t ie() const { return bytes[8]; }
    uint8_t ip() const { return bytes[9]; }
    uint8_t tl1() const { return bytes[10]; }
    uint8_t tl0() const { return bytes[11]; }
    uint8_t scon() const { return bytes[12]; }
    uint8_t p1() const { return bytes[13]; }
    uint8_t pcon() const { return bytes[14]; }
    uint8_t b() const { return bytes[15]; }
    uint8_t sp() const { return bytes[16]; }
    uint16_t pc() const { return static_cast<uint16_t>(bytes[17] << 8 | bytes[18]); }
};

// Receives the blocks of an exchange as they arrive. Every method has an
// empty default, so a sink shows only what it cares about.
class BlockSink {
public:
    virtual ~BlockSink() = default;
    // The whole register image has arrived.
    virtual void registers(const RegImage&) {}
    // Row `row` of the internal RAM window starts at `address`.
    virtual void intRow(int /*row*/, uint8_t /*address*/) {}
    // One byte of the internal RAM window.
    virtual void intCell(int /*row*/, int /*col*/, uint8_t /*value*/) {}
    // Row `row` of the external RAM window starts at `address`.
    virtual void extRow(int /*row*/, uint16_t /*address*/) {}
    // One byte of the external RAM window.
    virtual void extCell(int /*row*/, int /*col*/, uint8_t /*value*/) {}
    // Line `line` (0 to 10) of a program window.
    virtual void progLine(int /*line*/, const decoder::InstructionRecord&) {}
    // A program window asked at `address` is complete.
    virtual void progDone(uint16_t /*address*/) {}
    // A register write got the kit's reply: the register `code` now holds
    // `stored` (before any program window or extra bytes that follow).
    virtual void registerWritten(uint8_t /*code*/, uint8_t /*stored*/) {}
    // A RAM cell write got the kit's reply: the cell at `address` now holds
    // `stored` (before the program window an external write may fetch).
    virtual void cellWritten(uint16_t /*address*/, uint8_t /*stored*/) {}
    // A bit command got the bit's present value, 0 or 1 (before anything is
    // written and before the windows that follow).
    virtual void bitRead(uint8_t /*bitAddress*/, uint8_t /*present*/) {}
};

// How an exchange ended.
enum class Outcome {
    Ok,        // the whole sequence passed
    LinkLost,  // a wait failed: the link has been torn down
    BadReply,  // the kit answered outside the sequence (wrong echo, a close
               // not answered by 'n'); the link is up
};

// A RAM cell write inside a read command.
struct CellWrite {
    uint16_t address;  // one byte for internal RAM
    uint8_t mark;      // Mark_High or Mark_Low
    uint8_t value;
};

class KitCommands {
public:
    explicit KitCommands(Link& link);

    Link& link() { return link_; }

    // Runs before each command byte sent through this object (every
    // exchange opens with one): the state shown from an earlier fetch is
    // about to be fetched again.
    std::function<void()> onCommand;

    // ---- Blocks ----
    bool regImage(RegImage& image, BlockSink& sink);
    bool intWindow(uint8_t row, BlockSink& sink);
    bool extWindow(uint16_t row, BlockSink& sink);
    // Sends the address as a word, then receives eleven records.
    bool progWindow(uint16_t address, BlockSink& sink);
    // One instruction record.
    std::optional<decoder::InstructionRecord> record();

    // ---- Exchanges ----
    // '*': the whole state after a connect (program window at loadStart,
    // external and internal RAM from row 0, registers).
    Outcome getData(uint16_t loadStart, BlockSink& sink);
    // 01h: the internal RAM window, with an optional cell write whose stored
    // value goes to *stored.
    Outcome readRamInt(uint8_t row, BlockSink& sink, const CellWrite* write = nullptr,
                       uint8_t* stored = nullptr);
    // 01h for the stack view: six rows all at `first`; the first five bytes.
    Outcome readStack(uint8_t first, std::array<uint8_t, 5>& bytes);
    // 02h: the external RAM window, with an optional cell write; after a
    // write, `progAt` set fetches the program window there (0x00), else 'g'.
    Outcome readRamExt(uint16_t row, BlockSink& sink, const CellWrite* write = nullptr,
                       uint8_t* stored = nullptr, std::optional<uint16_t> progAt = {});
    // 03h: writes one register; the image before the write goes to the
    // sink, the value now held to *stored. For the PC's low byte the program
    // window at `newPc` follows.
    Outcome writeRegEsp(uint8_t code, uint8_t value, BlockSink& sink, uint8_t* stored,
                        uint16_t newPc = 0);
    // 04h: reads a bit (write empty) or writes it; *present gets the kit's
    // reply to the bit address, the bit's value before the write. A reply
    // above 1 is no bit value: the kit is out of step, so nothing more is
    // sent (neither 'F' nor 'B'), the link is torn down and LinkLost is
    // returned with that reply in *present.
    Outcome changeBit(uint8_t bitAddress, std::optional<bool> write, uint8_t intRow,
                      BlockSink& sink, uint8_t* present);
    // 05h / 06h: fills first..last with value, then the window at `row`.
    Outcome fill(bool external, uint16_t first, uint16_t last, uint8_t value, uint16_t row,
                 BlockSink& sink);
    // 07h: the program window at `address`.
    Outcome readProg(uint16_t address, BlockSink& sink);
    // 0Ch up to the kit's start: command, ack, breakpoint address.
    Outcome startRunToBreakPoint(uint16_t breakpoint);
    // The stop dump of a run to a breakpoint, after the kit's 'y'.
    Outcome finishRunToBreakPoint(uint16_t breakpoint, uint16_t extRow, uint8_t intRow,
                                  BlockSink& sink);
    // 0Dh with its acknowledgement (the menu's load in PC mode).
    Outcome loadCommand();
    // One load record: 0Dh, the count, and for a non-zero count the address
    // and the data bytes. No byte of the kit acknowledges it. An empty record
    // (0Dh, 00h) ends the load. Throws std::invalid_argument, sending
    // nothing, for more than 255 data bytes.
    Outcome loadRecord(uint16_t address, std::span<const uint8_t> data);
    Outcome loadRecord(uint16_t address, std::initializer_list<uint8_t> data) {
        return loadRecord(address, std::span<const uint8_t>(data.begin(), data.size()));
    }
    // 0Eh: the bytes of program memory first..last. `progress`, when set,
    // hears the number of bytes received after each byte.
    Outcome readRange(uint16_t first, uint16_t last, std::vector<uint8_t>& bytes,
                      const std::function<void(size_t received)>& progress = {});
    // 13h up to the kit's start: command, ack, and the DTR request that lets
    // the kit send its completion byte.
    Outcome startRun();
    // The stop dump of a free run, after the kit's 'y'.
    Outcome finishRun(uint8_t intRow, uint16_t extRow, uint16_t progAddress, BlockSink& sink);

    // 14h, one step, in three parts so that the caller can look at the new
    // state between them. First: the command, its ack and the register image
    // of the state after the step.
    Outcome stepBegin(RegImage& image, BlockSink& sink);
    // Second: 'E' and the program window at `at`, or 00h for none.
    Outcome stepProgram(std::optional<uint16_t> at, BlockSink& sink);
    // Last: the external and internal RAM windows, then the check byte 'F',
    // which the kit answers with 'n' (anything else: BadReply).
    Outcome stepEnd(uint16_t extRow, uint8_t intRow, BlockSink& sink);

    // One step of the multi-stop chain: 14h and its ack, the register image
    // (into `image`, shown nowhere), 'E' and a program window at the new PC
    // of which only the first record's length is kept (`pcLength`), nine
    // external rows at 0000h and six internal rows at 00h. No check byte:
    // the next step's 14h follows at once. `pcOpcode`, when given, gets
    // that record's first code byte.
    Outcome chainStep(RegImage& image, uint8_t& pcLength, uint8_t* pcOpcode = nullptr);

private:
    bool send(uint8_t b) { return link_.sendData(b); }
    bool command(uint8_t b) {
        if (onCommand) onCommand();
        return link_.sendCommand(b);
    }
    bool receive(uint8_t& b) { return link_.receive(&b); }
    Outcome close();

    Link& link_;
};

}  // namespace ktx::link
