#include "link/link.h"

namespace ktx::link {

namespace {
constexpr uint8_t kAck = 'y';
constexpr uint8_t kClose = 'F';
constexpr uint8_t kClosed = 'n';
}  // namespace

Link::Link(SerialPort& port, SharedState& state, LinkHost& host)
    : port_(port), state_(state), host_(host) {}

void Link::checkWallTime(std::chrono::steady_clock::time_point deadline) {
    if ((Poll_Count & 0xFF) == 0 && std::chrono::steady_clock::now() >= deadline) Poll_Count = 0;
}

bool Link::Espera_Tx_Data(bool use_command) {
    Poll_Count = kPollLimit;
    const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    port_.purge(false, true);
    while (Poll_Count > 0) {
        --Poll_Count;
        checkWallTime(deadline);
        uint32_t status = 0;
        if (!port_.modemStatus(status)) continue;  // a failed read is a poll without a change
        const bool dsr = (status & kModemDsrOn) != 0;
        if (dsr && DSR_Level == 0) {
            DSR_Level = 1;
            break;
        }
        if (!dsr && DSR_Level == 1) {
            DSR_Level = 0;
            break;
        }
    }
    // A change seen on the poll that used up the count is still a time-out.
    if (Poll_Count < 1) {
        ReestablishCom();
        return false;
    }
    if (!use_command) Tx_Command = Tx_Data;
    port_.transmitChar(Tx_Command);
    return true;
}

void Link::requestWithoutReception() {
    port_.setDtr(DTR_Level != 0);
    DTR_Level = 1 - DTR_Level;
}

bool Link::Espera_Rx_Data(bool is_data) {
    requestWithoutReception();
    Poll_Count = kPollLimit;
    const auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    int waiting = port_.inputCount();
    while (waiting == 0 && Poll_Count > 0) {
        --Poll_Count;
        checkWallTime(deadline);
        waiting = port_.inputCount();
    }
    if (Poll_Count < 1) {
        ReestablishCom();
        return false;
    }
    const std::vector<uint8_t> bytes = port_.read(waiting);
    if (!bytes.empty()) Rx_Byte = bytes.front();  // the rest are dropped
    port_.purge(true, false);
    if (is_data) {
        Rx_Data = Rx_Byte;
        return true;
    }
    if (Rx_Byte == kAck) return true;
    ReestablishCom();
    return false;
}

bool Link::Espera_rx_data_stm() {
    const int waiting = port_.inputCount();
    if (waiting <= 0) return false;
    const std::vector<uint8_t> bytes = port_.read(waiting);
    if (bytes.empty()) return false;
    Rx_Byte = bytes.front();
    Rx_Data = Rx_Byte;
    return true;
}

bool Link::takeArrived(std::initializer_list<uint8_t> wanted) {
    const int waiting = port_.inputCount();
    if (waiting <= 0) return false;
    for (uint8_t b : port_.read(waiting)) {
        for (uint8_t w : wanted) {
            if (b == w) {
                Rx_Byte = b;
                Rx_Data = b;
                return true;
            }
        }
    }
    return false;
}

bool Link::SendWordData(uint16_t value) {
    Tx_Command = static_cast<uint8_t>(value >> 8);
    if (!Espera_Tx_Data(true)) return false;
    Tx_Command = static_cast<uint8_t>(value & 0xFF);
    return Espera_Tx_Data(true);
}

bool Link::End_Command() {
    Tx_Command = kClose;
    if (!Espera_Tx_Data(true)) return false;
    Tx_Command = kClose;
    if (!Espera_Tx_Data(true)) return false;
    if (!Espera_Rx_Data(true)) return false;
    return Rx_Data == kClosed;
}

void Link::ReestablishCom() {
    state_.Link_State = kLinkDisconnected;
    state_.User_Typed = false;
    port_.close();
    host_.tearDownWindows();
    state_.Link_State = kLinkDisconnected;
    host_.reportLinkLost();
}

bool Link::sendData(uint8_t b) {
    Tx_Data = b;
    return Espera_Tx_Data(false);
}

bool Link::sendCommand(uint8_t b) {
    Tx_Command = b;
    return Espera_Tx_Data(true);
}

bool Link::receive(uint8_t* out) {
    if (!Espera_Rx_Data(true)) return false;
    if (out) *out = Rx_Data;
    return true;
}

}  // namespace ktx::link
