// A kit played from a script, for tests.
//
// The peer follows the handshake byte by byte: it changes DSR once when the
// script expects a byte from the program, and puts a byte in the program's
// input queue on the DTR change that asks for it. Every byte and every line
// change, on both sides, is recorded in order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace ktx::link {

class ScriptedPeer final : public SerialPort {
public:
    // One recorded event.
    struct Event {
        enum Kind { HostByte, KitByte, Dtr, Dsr, Open, Close, PurgeIn, PurgeOut } kind;
        uint8_t value;  // the byte, or the line level
        bool operator==(const Event&) const = default;
    };

    // ---- Script ----
    // The program must send `b`; the peer announces readiness with one DSR
    // change, after letting `quietPolls` status reads pass without one.
    ScriptedPeer& expect(uint8_t b, int quietPolls = 0);
    ScriptedPeer& expect(std::initializer_list<uint8_t> bytes);
    // On the next DTR change, the peer answers with `bytes` (more than one
    // byte models a kit that answers twice to one request).
    ScriptedPeer& reply(std::initializer_list<uint8_t> bytes);
    ScriptedPeer& reply(uint8_t b) { return reply({b}); }
    // Each byte answered on its own DTR change.
    ScriptedPeer& replyEach(const std::vector<uint8_t>& bytes);
    // `bytes` arrive as soon as the script reaches this step, unasked.
    ScriptedPeer& unsolicited(std::initializer_list<uint8_t> bytes);
    // The next `n` modem-status reads fail.
    ScriptedPeer& failStatusReads(int n);

    // ---- Inspection ----
    const std::vector<Event>& events() const { return events_; }
    // Bytes the program sent, in order.
    std::vector<uint8_t> hostBytes() const;
    // Bytes the peer sent, in order.
    std::vector<uint8_t> kitBytes() const;
    // Problems seen: a byte the script did not expect, and so on.
    const std::vector<std::string>& errors() const { return errors_; }
    // True when every step of the script has been played.
    bool done() const { return script_.empty(); }
    int statusReads() const { return statusReads_; }
    bool dtr() const { return dtr_; }
    bool dsr() const { return dsr_; }
    // Sets the DSR level directly (a kit that starts with DSR on).
    void setDsr(bool on) { dsr_ = on; }
    // Whether opening succeeds.
    void setOpenable(bool ok) { openable_ = ok; }

    // While held, bytes scripted to arrive unasked wait until release (so
    // that a script can be written whole before any of it plays).
    void hold() { held_ = true; }
    void release();

    // ---- Faults (the fault sweep of the tests) ----
    // The bytes of the script still to play are numbered from 0 in order,
    // bytes the program must send and bytes the peer answers alike.
    // Number of those bytes.
    int scriptBytes() const;
    // True when byte `position` is one the peer answers (or sends unasked).
    bool isKitByte(int position) const;
    // The byte at `position`.
    uint8_t scriptByte(int position) const;
    // The peer falls silent at `position`: that byte and everything after
    // it are dropped from the script.
    void silenceFrom(int position);
    // A byte nobody asked for, `noise`, arrives when the script reaches
    // `position`, ahead of that byte.
    void noiseBefore(int position, uint8_t noise);
    // The peer answers `value` in place of its byte at `position`.
    void replaceKitByte(int position, uint8_t value);

    // ---- SerialPort ----
    bool open() override;
    bool isOpen() const override { return open_; }
    void close() override;
    bool makeConnected() override { return open_ || open(); }
    void setDtr(bool on) override;
    bool modemStatus(uint32_t& status) override;
    void transmitChar(uint8_t c) override;
    int inputCount() override { return static_cast<int>(input_.size()); }
    std::vector<uint8_t> read(int n) override;
    void purge(bool input, bool output) override;

private:
    struct Step {
        enum Kind { Expect, Reply, Unsolicited, FailStatus } kind;
        std::vector<uint8_t> bytes;
        int count = 0;  // quiet polls (Expect) or failing reads (FailStatus)
    };
    void playUnsolicited();
    // Finds the step and the offset in it of script byte `position`.
    bool locate(int position, size_t& step, size_t& offset) const;
    // Splits step `step` so that its byte `offset` starts a step of its own.
    void splitAt(size_t step, size_t offset);
    void deliver(const std::vector<uint8_t>& bytes);

    std::deque<Step> script_;
    std::deque<uint8_t> input_;
    std::vector<Event> events_;
    std::vector<std::string> errors_;
    bool open_ = false;
    bool openable_ = true;
    bool dtr_ = false;
    bool dsr_ = false;
    bool announced_ = false;
    bool held_ = false;
    int statusReads_ = 0;
};

}  // namespace ktx::link
