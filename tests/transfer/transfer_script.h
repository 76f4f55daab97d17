// The kit's part in the exchanges of the program transfer, for scripted
// kits: the load command, the PC-mode end of a load (external RAM view, then
// the program counter), the read-back of a verify and of a save.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/scripted_peer.h"
#include "tests/common/kit_script.h"

namespace ktx::testing::transfer_script {

namespace s = script;

// 0Dh and its ack: the menu's load in PC mode.
inline void loadCommand(link::ScriptedPeer& p) {
    p.expect(0x0D).reply('y');
}

// The external RAM view refreshed at row 0 (02h, nine rows, close).
inline void extRefresh(link::ScriptedPeer& p, uint8_t fill = 0x22) {
    p.expect(0x02).reply('y');
    s::extWindow(p, 0, fill);
    s::close(p);
}

// One register write (03h): the image before it, the code twice, the value,
// the kit's reply; for the PC's low byte 'P' and the program window at `pc`.
inline void registerWrite(link::ScriptedPeer& p, uint8_t code, uint8_t value, uint16_t pc = 0) {
    p.expect(0x03).reply('y');
    s::image(p);
    p.expect({code, code, value}).reply(value);
    if (code == 0x10) {
        p.expect('P');
        s::progWindow(p, pc);
    }
    s::close(p);
}

// The program counter written to `pc`: 7Ah with its high byte, then 10h with
// its low byte and the program window there.
inline void pcWrite(link::ScriptedPeer& p, uint16_t pc) {
    registerWrite(p, 0x7A, uint8_t(pc >> 8));
    registerWrite(p, 0x10, uint8_t(pc), pc);
}

// 0Eh over first..last, the kit answering `bytes`, then its final ack.
inline void readRange(link::ScriptedPeer& p, uint16_t first, uint16_t last,
                      const std::vector<uint8_t>& bytes) {
    p.expect(0x0E).reply('y');
    s::word(p, first);
    s::word(p, last);
    p.replyEach(bytes);
    p.reply('y');
}

// A load of one data record in PC mode, after its load command: the record
// (`record`: 0Dh, count, address, data), the end, then the external RAM
// view, the program counter written to the record's address `at`, and the
// verify's read-back of what the kit holds there (`readBack`).
inline void oneRecordWithPcEnd(link::ScriptedPeer& p, std::initializer_list<uint8_t> record,
                               uint16_t at, const std::vector<uint8_t>& readBack) {
    p.expect(record);
    p.expect({0x0D, 0x00});
    extRefresh(p);
    pcWrite(p, at);
    readRange(p, at, uint16_t(at + readBack.size() - 1), readBack);
}

}  // namespace ktx::testing::transfer_script
