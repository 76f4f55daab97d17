// Multi-stop execution on the virtual kit, with its real-time pacing off:
// steps per second through the real link code (the byte handshake and the
// command set, step after step as the loop sends them), and through the
// main window's own loop (which also lets the window handle its messages
// once a step and animates the waiting window). The real kit's floor is
// printed beside: the bytes of one multi-stop step at 9600 baud, 960 bytes
// a second.
//
// The program counts in a loop of known length and the loop stops on a
// breakpoint after it: 20,021 steps.
//
// Usage: bench_multistop
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "bench/common/counting_port.h"
#include "bench/common/peer.h"
#include "kit/virtual_kit.h"
#include "link/kit_commands.h"
#include "link/link.h"
#include "platform/test_platform.h"
#include "tests/common/kit_window.h"

namespace {

using namespace ktx;

// 0000: MOV R6,#26
// 0002: MOV R7,#0
// 0004: INC A / MOV 30h,A / DJNZ R7,0004h / DJNZ R6,0002h
// 000B: NOP            <- the breakpoint
constexpr uint8_t kProgram[] = {0x7E, 26,   0x7F, 0x00, 0x04, 0xF5,
                                0x30, 0xDF, 0xFB, 0xDE, 0xF7, 0x00};
constexpr uint16_t kBreakPoint = 0x000B;
constexpr int kSteps = 2 + 26 * (1 + 256 * 3 + 1) - 1;

struct NoWindows : link::LinkHost {
    void tearDownWindows() override {}
    void reportLinkLost() override { std::fprintf(stderr, "the link was lost\n"); }
};

// The kit with the program at 0000h, reset, its 'P' taken.
void prepare(kit::VirtualKit& kit, link::SerialPort& port, link::Link& link) {
    std::copy(std::begin(kProgram), std::end(kProgram), kit.memory().begin());
    port.open();
    port.setDtr(true);
    link.DTR_Level = 0;
    kit.pressReset();
    port.read(8);
    uint32_t status = 0;
    port.modemStatus(status);
    link.DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
}

struct Measure {
    double cpu = 0, wall = 0;
    int steps = 0;
    uint64_t bytes = 0;
};

// The loop as the link code runs it: chained steps until the breakpoint.
Measure linkLoop() {
    kit::VirtualKit kit(kit::KitClock::Fast);
    kit::VirtualKitPort kitPort(kit);
    uint64_t bytes = 0;
    bench::CountingPort port(kitPort, bytes);
    link::SharedState state;
    NoWindows windows;
    link::Link link(port, state, windows);
    prepare(kit, port, link);
    link::KitCommands commands(link);
    Measure m;
    bytes = 0;
    QElapsedTimer wall;
    wall.start();
    const double start = bench::ownCpuSeconds();
    for (;;) {
        link::RegImage image;
        uint8_t length = 0;
        if (commands.chainStep(image, length) != link::Outcome::Ok) break;
        ++m.steps;
        if (image.pc() == kBreakPoint) break;
    }
    m.cpu = bench::ownCpuSeconds() - start;
    m.wall = double(wall.nsecsElapsed()) * 1e-9;
    m.bytes = bytes;
    // The chain ends as a single step does: 'F', answered by 'n'.
    uint8_t reply = 0;
    if (!link.sendCommand('F') || !link.receive(&reply) || reply != 'n')
        std::fprintf(stderr, "the chain did not end as a step does\n");
    return m;
}

// The loop of "E&xecução Multi Parada" in the main window, with its waiting
// window.
Measure windowLoop() {
    kit::VirtualKit kit(kit::KitClock::Fast);
    platform::TestPlatform platform;
    testing::KitWindow window(platform, [&kit]() -> std::unique_ptr<link::SerialPort> {
        return std::make_unique<kit::VirtualKitPort>(kit);
    });
    prepare(kit, window.comPort(), window.link());
    window.connect();
    window.setBreakPoint(kBreakPoint);
    Measure m;
    double start = 0;
    QElapsedTimer wall;
    platform.answerModal([&](QDialog& d) {
        d.show();
        wall.start();
        start = bench::ownCpuSeconds();
        window.tick();  // the first tick runs the whole loop
        m.cpu = bench::ownCpuSeconds() - start;
        m.wall = double(wall.nsecsElapsed()) * 1e-9;
        return d.result();
    });
    window.multiStopRun();
    m.steps = kit.cpu().pc() == kBreakPoint ? kSteps : 0;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Measure best;
    for (int i = 0; i < 3; ++i) {
        const Measure m = linkLoop();
        if (i == 0 || m.cpu < best.cpu) best = m;
    }
    if (best.steps != kSteps) {
        std::fprintf(stderr, "the loop took %d steps, not %d\n", best.steps, kSteps);
        return 1;
    }
    const double bytesPerStep = double(best.bytes) / best.steps;
    const double linkRate = best.steps / best.cpu;
    const double floor = 960.0 / bytesPerStep;
    std::printf(
        "multi-stop, link code on the virtual kit: %.0f steps/s "
        "(%d steps in %.3f s processor time, %.3f s wall; best of 3)\n",
        linkRate, best.steps, best.cpu, best.wall);

    Measure win;
    for (int i = 0; i < 3; ++i) {
        const Measure m = windowLoop();
        if (i == 0 || m.cpu < win.cpu) win = m;
    }
    if (win.steps != kSteps) {
        std::fprintf(stderr, "the main window's loop did not stop on the breakpoint\n");
        return 1;
    }
    const double windowRate = win.steps / win.cpu;
    std::printf(
        "multi-stop, main window loop on the virtual kit: %.0f steps/s "
        "(%d steps in %.3f s processor time, %.3f s wall; best of 3)\n",
        windowRate, win.steps, win.cpu, win.wall);
    std::printf(
        "real kit at 9600 baud: %.1f bytes a multi-stop step at 960 bytes/s, "
        "at most %.1f steps/s\n",
        bytesPerStep, floor);
    std::printf("ratio virtual kit / real kit's floor: link code %.0f, main window loop %.0f\n",
                linkRate / floor, windowRate / floor);
    return 0;
}
