// The byte handshake with the kit's monitor.
//
// Every byte to or from the kit passes through these operations. The kit
// announces that it is ready for one byte by changing DSR (in either
// direction); the program asks for one byte by changing DTR. Waiting is a
// counted busy poll of at most 1,000,000 polls per byte on the calling
// thread, and of at most kByteWaitLimit of wall time, whichever ends first:
// how long a million polls last depends on the driver and on the machine's
// load, and a silent kit must not freeze the window for long. When a wait
// runs out, or an acknowledgement is not 'y', the link is torn down
// (`ReestablishCom`) and the operation returns false; the caller must then
// stop at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>

#include "link/serial_port.h"
#include "link/shared_state.h"

namespace ktx::link {

// What the link needs from the windows when it tears itself down.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // Returns the windows to the disconnected state: disconnected menu
    // (load and save disabled), timed execution off, the tool, counter and
    // waiting windows closed, disconnected caption, view panels hidden.
    virtual void tearDownWindows() = 0;
    // Shows "Erro de Comunicação!" and gives the main window the focus.
    virtual void reportLinkLost() = 0;
};

// Polls allowed for one byte.
constexpr int32_t kPollLimit = 1'000'000;

// Wall time allowed for one byte. The kit's slowest honest answer is the
// window that follows a fill of the whole external RAM (36 KB written by the
// kit's 8051 before it answers, well under a second); a byte on the line
// takes 1.04 ms at 9600 baud.
constexpr std::chrono::milliseconds kByteWaitLimit{2000};

class Link {
public:
    Link(SerialPort& port, SharedState& state, LinkHost& host);

    // ---- Link variables ----
    uint8_t Tx_Command = 0;  // the byte Espera_Tx_Data(true) sends
    uint8_t Tx_Data = 0;     // the byte Espera_Tx_Data(false) sends
    uint8_t Rx_Byte = 0;     // first byte of the last reception
    uint8_t Rx_Data = 0;     // copy of Rx_Byte made by a data reception
    uint8_t DTR_Level = 0;   // level the next receive request drives DTR to
    uint8_t DSR_Level = 0;   // DSR level the transmit wait saw last
    int32_t Poll_Count = kPollLimit;  // polls left in the current wait

    // Sends Tx_Command (true) or Tx_Data (false) once the kit changes DSR.
    bool Espera_Tx_Data(bool use_command);
    // Asks the kit for one byte by changing DTR and receives it into
    // Rx_Byte. With is_data any byte is accepted (and copied to Rx_Data);
    // otherwise it is an acknowledgement and must be 'y'.
    bool Espera_Rx_Data(bool is_data);
    // Takes a byte that has already arrived, without asking or waiting.
    bool Espera_rx_data_stm();
    // Takes the bytes that have already arrived, without asking or waiting,
    // and keeps in Rx_Byte and Rx_Data the first of them that is one of
    // `wanted`; false when none is (the others are dropped).
    bool takeArrived(std::initializer_list<uint8_t> wanted);
    // Sends a 16-bit value, high byte first.
    bool SendWordData(uint16_t value);
    // Closes a command exchange: 'F', 'F', then a data byte that must be
    // 'n'. Another reply gives false without tearing the link down.
    bool End_Command();
    // Tears the link down after a failed wait.
    void ReestablishCom();

    // A DTR request without a reception (after the run command's ack), so
    // that the kit may send its completion byte later.
    void requestWithoutReception();

    // Convenience: put a data byte in Tx_Data and send it.
    bool sendData(uint8_t b);
    // Convenience: put a command byte in Tx_Command and send it.
    bool sendCommand(uint8_t b);
    // Convenience: ack ('y') after a command byte.
    bool takeAck() { return Espera_Rx_Data(false); }
    // Convenience: receive one data byte into *out.
    bool receive(uint8_t* out);

    SerialPort& port() { return port_; }
    SharedState& state() { return state_; }

    // Wall time allowed for one byte (kByteWaitLimit unless a test sets it).
    void setByteWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }
    std::chrono::milliseconds byteWaitLimit() const { return waitLimit_; }

private:
    // Ends the current wait (Poll_Count := 0) once its wall time is spent;
    // the clock is read every 256 polls.
    void checkWallTime(std::chrono::steady_clock::time_point deadline);

    SerialPort& port_;
    SharedState& state_;
    LinkHost& host_;
    std::chrono::milliseconds waitLimit_ = kByteWaitLimit;
};

}  // namespace ktx::link
