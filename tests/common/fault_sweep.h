// The fault sweep: one good exchange with the kit, replayed once for every
// fault at every byte position.
//
// A test describes a good exchange as a script of the scripted kit and the
// operation that drives it (a command of the kit's command set, or a command
// of the real main window). The sweep first plays the exchange as scripted,
// then, for each byte of the script in turn, plays it again in a fresh world
// with one fault at that byte:
//   - silence: from that byte on the kit neither announces nor answers;
//   - noise: one byte nobody asked for arrives just before that byte;
//   - wrong byte: the kit answers another byte in place of that one (an ack
//     'y' becomes 'n', a close reply 'n' becomes 'y', other bytes are
//     inverted).
// Every run must end in a defined state, quickly:
//   - the link still up, `Kit_Busy` clear and no "Erro de Comunicação!"; or
//   - the link torn down: the port closed, `Link_State` disconnected and
//     "Erro de Comunicação!" shown once; or
//   - the exchange's own failure path, as the test recognises it.
// A test may add checks of its own for each run (its exchange's failure
// path, a file left untouched, ...).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/scripted_peer.h"
#include "link/shared_state.h"

namespace ktx::testing {

enum class FaultKind { None, Silence, Noise, WrongByte };

// One fault of the sweep.
struct Fault {
    FaultKind kind = FaultKind::None;
    int position = 0;      // the script byte it hits
    bool kitByte = false;  // that byte is the kit's (else the program's)
    uint8_t original = 0;  // that byte as scripted

    std::string text() const {
        static const char* kinds[] = {"no fault", "silence", "noise", "wrong byte"};
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s at byte %d (%s byte %02X)",
                      kinds[static_cast<int>(kind)], position, kitByte ? "kit" : "program",
                      original);
        return buf;
    }
};

// The byte a kit answers in place of `b` when it answers wrongly.
inline uint8_t wrongByteFor(uint8_t b) {
    if (b == 'y') return 'n';
    if (b == 'n') return 'y';
    return static_cast<uint8_t>(~b);
}

// Writes the script of the exchange (good, or with its fault) into the kit.
using Arm = std::function<void()>;

// A fresh world for one run: the program side (link, windows) over a
// scripted kit.
class SweepWorld {
public:
    virtual ~SweepWorld() = default;
    // The scripted kit.
    virtual link::ScriptedPeer& peer() = 0;
    // Runs the exchange under test. `arm` writes the kit's script: call it
    // when the kit should start to play (before the exchange, or later, as a
    // connect does after the port opened and its input was purged).
    virtual void run(const Arm& arm) = 0;
    // The shared state of the program side.
    virtual link::SharedState& state() = 0;
    // True while the program's port is open.
    virtual bool portOpen() = 0;
    // How many times "Erro de Comunicação!" was shown.
    virtual int lostReports() = 0;
};

struct SweepOptions {
    // Writes the good exchange into a kit's script.
    std::function<void(link::ScriptedPeer&)> script;
    // Makes a fresh world.
    std::function<std::unique_ptr<SweepWorld>()> world;
    // Checks of the test's own after each run (after the defined-state
    // checks); `fault.kind` is None for the good run.
    std::function<void(SweepWorld&, const Fault&)> check;
    // True when the world shows the exchange's own way of failing (a
    // message of its own, say); such a run is defined too, as long as
    // Kit_Busy is not left set with the link up.
    std::function<bool(SweepWorld&)> ownFailure;
    // Longest a single run may take: far beyond any run on a busy machine
    // (a silent kit is given up within one byte's wait), so that only a
    // hang reaches it.
    std::chrono::milliseconds maxRun{30000};
    // Also require the good run to play the whole script without a
    // surprise (set false when the good exchange itself is a failure path).
    bool goodRunPlaysWholeScript = true;
};

namespace detail {

inline void playOne(const SweepOptions& o, const Fault& f) {
    SCOPED_TRACE(f.text());
    std::unique_ptr<SweepWorld> w = o.world();
    link::ScriptedPeer& p = w->peer();
    const Arm arm = [&] {
        // The fault's positions count from the start of this script.
        const int before = p.scriptBytes();
        p.hold();
        o.script(p);
        const int at = before + f.position;
        switch (f.kind) {
            case FaultKind::None: break;
            case FaultKind::Silence: p.silenceFrom(at); break;
            case FaultKind::Noise: p.noiseBefore(at, 0xA5); break;
            case FaultKind::WrongByte: p.replaceKitByte(at, wrongByteFor(f.original)); break;
        }
        p.release();
    };
    const auto start = std::chrono::steady_clock::now();
    w->run(arm);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, o.maxRun) << "the run took too long";

    const bool up = w->portOpen();
    const int reports = w->lostReports();
    if (o.ownFailure && o.ownFailure(*w)) {
        EXPECT_FALSE(up && w->state().Kit_Busy) << "Kit_Busy left set while the link is up";
    } else if (up) {
        EXPECT_FALSE(w->state().Kit_Busy) << "Kit_Busy left set while the link is up";
        EXPECT_EQ(reports, 0) << "\"Erro de Comunicação!\" shown but the port is still open";
        EXPECT_NE(w->state().Link_State, link::kLinkDisconnected)
            << "Link_State disconnected but the port is still open";
    } else {
        EXPECT_EQ(reports, 1) << "the port closed without \"Erro de Comunicação!\" shown once";
        EXPECT_EQ(w->state().Link_State, link::kLinkDisconnected);
    }
    if (f.kind == FaultKind::None) {
        EXPECT_TRUE(up) << "the good exchange lost the link";
        if (o.goodRunPlaysWholeScript) {
            EXPECT_TRUE(p.errors().empty()) << p.errors().front();
            EXPECT_TRUE(p.done()) << "the good exchange stopped before its script ended";
        }
    }
    if (o.check) o.check(*w, f);
}

}  // namespace detail

// Plays the good exchange, then every fault at every byte of its script.
// Returns the number of runs.
inline int sweepFaults(const SweepOptions& o) {
    detail::playOne(o, Fault{});
    int bytes = 0;
    std::vector<bool> kitBytes;
    std::vector<uint8_t> values;
    {
        link::ScriptedPeer model;
        o.script(model);
        bytes = model.scriptBytes();
        for (int i = 0; i < bytes; ++i) {
            kitBytes.push_back(model.isKitByte(i));
            values.push_back(model.scriptByte(i));
        }
    }
    int runs = 1;
    for (int i = 0; i < bytes; ++i) {
        for (FaultKind k : {FaultKind::Silence, FaultKind::Noise, FaultKind::WrongByte}) {
            if (k == FaultKind::WrongByte && !kitBytes[i]) continue;
            detail::playOne(o, Fault{k, i, kitBytes[i], values[i]});
            ++runs;
            if (::testing::Test::HasFatalFailure()) return runs;
        }
    }
    return runs;
}

}  // namespace ktx::testing
