// The program's side of the cable, for the virtual kit's tests: the real
// Link over a VirtualKitPort, and the blocks of the command exchanges built
// from the Link's byte operations exactly as the program sends them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/virtual_kit.h"
#include "link/link.h"

namespace ktx::kit::test_support {

// Counts how often the link tore itself down.
class CountingLinkHost : public link::LinkHost {
public:
    void tearDownWindows() override { ++tearDowns; }
    void reportLinkLost() override { ++reports; }
    int tearDowns = 0;
    int reports = 0;
};

// One instruction record as received.
struct Record {
    uint16_t address = 0;
    std::vector<uint8_t> code;  // length = code.size()
    bool operator==(const Record&) const = default;
};

// A virtual kit, a port on it, and the program's link.
class KitHost {
public:
    explicit KitHost(KitClock clock = KitClock::Fast)
        : kit(std::make_unique<VirtualKit>(clock)),
          port(std::make_unique<VirtualKitPort>(*kit)),
          link(*port, state, windows) {}

    std::unique_ptr<VirtualKit> kit;
    std::unique_ptr<VirtualKitPort> port;
    link::SharedState state;
    CountingLinkHost windows;
    link::Link link;

    Cpu8051& cpu() { return kit->cpu(); }
    Cpu8051::Memory& mem() { return kit->memory(); }
    // False once the link has been torn down.
    bool linkUp() const { return windows.tearDowns == 0; }

    // "&Conectar" then RESET on the kit: opens the port, DTR on,
    // DTR_Level 0, a tick of the waiting window (which drops whatever a
    // kit still inside an old exchange answered to DTR going on), RESET,
    // takes the mode byte unasked, and for 'P' sets
    // DSR_Level opposite to DSR. For 'T' the port is closed and opened
    // again, DSR_Level set opposite to DSR and DTR driven to DSR's level.
    // Returns the mode byte (0 when none came).
    uint8_t connect() {
        if (!port->open()) return 0;
        port->setDtr(true);
        link.DTR_Level = 0;
        link.Espera_rx_data_stm();
        kit->pressReset();
        if (!link.Espera_rx_data_stm()) return 0;
        const uint8_t mode = link.Rx_Data;
        uint32_t status = 0;
        if (mode == 'T') {
            port->close();
            port->open();
            if (port->modemStatus(status)) {
                const bool dsr = (status & link::kModemDsrOn) != 0;
                link.DSR_Level = dsr ? 0 : 1;
                port->setDtr(dsr);
            }
        } else if (port->modemStatus(status)) {
            link.DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
        }
        return mode;
    }

    // ---- Byte operations (they fail at once when the link is down) ----
    bool send(uint8_t b) { return port->isOpen() && link.sendData(b); }
    bool command(uint8_t b) { return port->isOpen() && link.sendCommand(b); }
    bool word(uint16_t w) { return port->isOpen() && link.SendWordData(w); }
    bool ack() { return port->isOpen() && link.takeAck(); }
    // A data reception; -1 when it failed.
    int recv() {
        uint8_t b = 0;
        if (!port->isOpen() || !link.receive(&b)) return -1;
        return b;
    }
    std::vector<uint8_t> recvN(int n) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i) {
            const int b = recv();
            if (b < 0) break;
            out.push_back(static_cast<uint8_t>(b));
        }
        return out;
    }
    bool close() { return port->isOpen() && link.End_Command(); }

    // ---- Blocks ----
    std::vector<uint8_t> regImage() { return recvN(24); }
    // Six internal RAM rows at the given addresses; 48 bytes.
    std::vector<uint8_t> intRows(const std::array<uint8_t, 6>& rows) {
        std::vector<uint8_t> out;
        for (uint8_t a : rows) {
            if (!send(a)) return out;
            for (uint8_t b : recvN(8)) out.push_back(b);
        }
        return out;
    }
    // Int_Window at row r: rows 8r, 8r+8, ... wrapping at 256.
    std::vector<uint8_t> intWindow(uint8_t row) {
        std::array<uint8_t, 6> rows{};
        for (int i = 0; i < 6; ++i) rows[i] = static_cast<uint8_t>(row * 8 + i * 8);
        return intRows(rows);
    }
    // Ext_Window at row r: rows 8r, 8r+8, ... wrapping at 65536; 72 bytes.
    std::vector<uint8_t> extWindow(uint16_t row) {
        std::vector<uint8_t> out;
        for (int i = 0; i < 9; ++i) {
            if (!word(static_cast<uint16_t>(row * 8 + i * 8))) return out;
            for (uint8_t b : recvN(8)) out.push_back(b);
        }
        return out;
    }
    // Prog_Window at a: the word, then eleven records.
    std::vector<Record> progWindow(uint16_t a) {
        std::vector<Record> out;
        if (!word(a)) return out;
        for (int k = 0; k < 11; ++k) {
            const std::vector<uint8_t> head = recvN(3);
            if (head.size() != 3) return out;
            Record r;
            r.address = static_cast<uint16_t>(head[0] << 8 | head[1]);
            r.code = recvN(head[2]);
            out.push_back(r);
        }
        return out;
    }
    // The waiting window's ticks: takes arrived bytes without asking until
    // `expected` comes; other bytes are dropped. False after `ticks` ticks.
    bool waitUnasked(uint8_t expected, int ticks = 100000) {
        for (int i = 0; i < ticks && port->isOpen(); ++i)
            if (link.Espera_rx_data_stm() && link.Rx_Data == expected) return true;
        return false;
    }
    // A whole Cmd_Get_Data exchange; false when any part failed.
    struct State {
        std::vector<Record> prog;
        std::vector<uint8_t> ext, in, regs;
    };
    std::optional<State> getData(uint16_t loadStart = 0) {
        if (!command('*') || recv() != '*') return std::nullopt;
        uint32_t status = 0;
        port->modemStatus(status);
        State s;
        s.prog = progWindow(loadStart);
        s.ext = extWindow(0);
        s.in = intWindow(0);
        s.regs = regImage();
        if (s.prog.size() != 11 || s.ext.size() != 72 || s.in.size() != 48 || s.regs.size() != 24)
            return std::nullopt;
        return s;
    }
};

}  // namespace ktx::kit::test_support
