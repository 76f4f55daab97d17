// What the tests of running programs share: the waiting window answered by
// ticks of Timer1 as the real one gets them, and the kit's part in a single
// step, a multi-stop step and a program window of chosen lengths.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tela_inicial.h"
#include "platform/test_platform.h"
#include "link/scripted_peer.h"
#include "link/ui/conect.h"
#include "tests/common/kit_script.h"

namespace ktx::testing {

// What the test saw of a waiting window.
struct WaitSeen {
    QString caption;
    QString hint;       // Label2's text
    int hintLeft = 0;   // Label2's left edge
    int interval = -1;  // Timer1's interval on the first tick
    int ticks = 0;      // ticks until it closed
    bool shown = false;
};

// Answers the next modal window as the waiting window lives: shown, then
// Timer1's ticks until it closes (at most `maxTicks`). `beforeTick` runs
// before each tick (to press "&Cancelar", say).
inline void answerWait(platform::TestPlatform& platform, app::TTela_Inicial& window, WaitSeen* seen,
                       int maxTicks = 200,
                       std::function<void(link::TConect&, int tick)> beforeTick = {}) {
    platform.answerModal([&window, seen, maxTicks, beforeTick](QDialog& d) {
        auto* wait = qobject_cast<link::TConect*>(&d);
        d.show();
        if (seen && wait) {
            seen->shown = true;
            seen->caption = d.windowTitle();
            seen->hint = wait->Label2->text();
            seen->hintLeft = wait->Label2->x();
        }
        for (int i = 0; i < maxTicks && d.isVisible(); ++i) {
            if (seen && i == 0) seen->interval = window.Timer1->interval();
            if (beforeTick && wait) beforeTick(*wait, i);
            if (!d.isVisible()) break;
            window.Timer1Timer();
            if (seen) ++seen->ticks;
        }
        return d.result();
    });
}

// The kit's part in one multi-stop step at `pc`: the command and its ack,
// the registers, 'E' and a program window from `pc` whose first record is
// `firstLength` bytes long, nine external rows at 0000h and six internal
// rows at 00h.
inline void chainStep(link::ScriptedPeer& p, uint16_t pc, int firstLength = 1) {
    p.expect(0x14).reply('y');
    script::image(p, 0x00, pc);
    p.expect('E');
    script::word(p, pc);
    uint16_t at = pc;
    for (int i = 0; i < 11; ++i) {
        const int n = i == 0 ? firstLength : 1;
        std::vector<uint8_t> rec = {uint8_t(at >> 8), uint8_t(at), uint8_t(n)};
        rec.push_back(n == 1 ? 0x00 : n == 2 ? 0x74 : 0x02);
        for (int k = 1; k < n; ++k) rec.push_back(0x12);
        p.replyEach(rec);
        at = uint16_t(at + n);
    }
    for (int r = 0; r < 9; ++r) {
        script::word(p, 0x0000);
        p.replyEach(std::vector<uint8_t>(8, 0x00));
    }
    for (int r = 0; r < 6; ++r) {
        p.expect(0x00);
        p.replyEach(std::vector<uint8_t>(8, 0x00));
    }
}

// A program window at `a` whose instructions are `lengths` bytes long (one
// record each; missing ones are one byte).
inline void progRecords(link::ScriptedPeer& p, uint16_t a, const std::vector<int>& lengths) {
    script::word(p, a);
    uint16_t at = a;
    for (int i = 0; i < 11; ++i) {
        const int n = i < int(lengths.size()) ? lengths[size_t(i)] : 1;
        std::vector<uint8_t> rec = {uint8_t(at >> 8), uint8_t(at), uint8_t(n)};
        rec.push_back(n == 1 ? 0x00 : n == 2 ? 0x74 : 0x02);
        for (int k = 1; k < n; ++k) rec.push_back(0x34);
        p.replyEach(rec);
        at = uint16_t(at + n);
    }
}

// The kit's part in a single step: the command, its ack, the registers with
// the new `pc`, the program window at `fetchAt` ('E') or none (00h), the
// RAM windows at row 0 and the closing check byte answered by `check`.
inline void singleStep(link::ScriptedPeer& p, uint16_t pc, std::optional<uint16_t> fetchAt,
                       uint8_t check = 'n') {
    p.expect(0x14).reply('y');
    script::image(p, 0x00, pc);
    if (fetchAt) {
        p.expect('E');
        script::progWindow(p, *fetchAt);
    } else {
        p.expect(0x00);
    }
    script::extWindow(p, 0);
    script::intWindow(p, 0);
    p.expect('F').reply(check);
}

}  // namespace ktx::testing
