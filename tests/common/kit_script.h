// Builders of the scripted kit's part in the recurring blocks of the kit's
// command set: what the kit expects and what it answers.
#pragma once

#include <cstdint>
#include <vector>

#include "link/scripted_peer.h"

namespace ktx::testing::script {

// The kit expects the word `w`, high byte first.
inline void word(link::ScriptedPeer& p, uint16_t w) { p.expect({uint8_t(w >> 8), uint8_t(w)}); }

// The kit answers a 24-byte register image: every byte `fill` but the PC,
// which is `pc`.
inline void image(link::ScriptedPeer& p, uint8_t fill = 0, uint16_t pc = 0x0100) {
    std::vector<uint8_t> b(24, fill);
    b[17] = uint8_t(pc >> 8);
    b[18] = uint8_t(pc);
    p.replyEach(b);
}

// The internal RAM window from `row`: six row addresses, eight bytes each.
inline void intWindow(link::ScriptedPeer& p, uint8_t row, uint8_t fill = 0x11) {
    for (int r = 0; r < 6; ++r) {
        p.expect(uint8_t(row * 8 + r * 8));
        p.replyEach(std::vector<uint8_t>(8, fill));
    }
}

// The external RAM window from `row`: nine row addresses, eight bytes each.
inline void extWindow(link::ScriptedPeer& p, uint16_t row, uint8_t fill = 0x22) {
    for (int r = 0; r < 9; ++r) {
        word(p, uint16_t(row * 8 + r * 8));
        p.replyEach(std::vector<uint8_t>(8, fill));
    }
}

// A program window at `a`: eleven one-byte NOP records.
inline void progWindow(link::ScriptedPeer& p, uint16_t a) {
    word(p, a);
    for (int i = 0; i < 11; ++i) {
        const uint16_t at = uint16_t(a + i);
        p.replyEach({uint8_t(at >> 8), uint8_t(at), 1, 0x00});
    }
}

// The stack view's read: 01h, its ack, six rows all at `first`.
inline void stack(link::ScriptedPeer& p, uint8_t first, uint8_t fill = 0x33) {
    p.expect(0x01).reply('y');
    for (int r = 0; r < 6; ++r) {
        p.expect(first);
        p.replyEach(std::vector<uint8_t>(8, fill));
    }
}

// The close of a command: 'F', 'F', answered by `reply`.
inline void close(link::ScriptedPeer& p, uint8_t reply = 'n') {
    p.expect({'F', 'F'}).reply(reply);
}

}  // namespace ktx::testing::script
