// Whether the virtual kit keeps its real-time pace with every peripheral of
// the lab board busy. The kit runs pace.asm (four multiplexed digits, the
// keypad scanned with a key held, a character to the LCD every slot, the
// serial line always sending, timer 0 counting 10 kHz of pulses) with its
// fast clock, 50 ms of the kit's time per step as the panel's timer asks in
// real time, and the wall time is measured: machine cycles run per second of
// wall time, against the crystal's 921,600. A ratio of 1 or more means the
// kit keeps its pace in real time. Three ways: the core alone (no board),
// the core with the board, and the core with the board and the panel
// polled and drawn (offscreen unless a display is given), as the program
// runs it.
//
// Usage: bench_kit_pace [seconds of wall time per way; default 3]
#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "asm51/asm51.h"
#include "board/board.h"
#include "board/board_file.h"
#include "kit/virtual_kit.h"
#include "kit/window/keypad_widget.h"
#include "kit/window/virtual_kit_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A board with every kind of peripheral, busy on pace.asm's pins.
constexpr const char* kBoard = R"(
display7  segmentos=P0 digitos=P2.0-P2.3 anodo_comum
leds      P2.4-P2.7
teclado   linhas=P1.0-P1.3 colunas=P1.4-P1.7
lcd       rs=P3.6 e=P3.7 dados=P1
botao     INT0 INT1
pulsos    T0 frequencia=10000
serial    9600
)";

enum class Way { Core, Board, Panel };

// Starts the program in the kit's memory through the monitor's run
// command, as the program does; false when the monitor did not take it.
bool startRun(ktx::kit::VirtualKit& kit, ktx::kit::VirtualKitPort& port) {
    if (!port.open()) return false;
    kit.pressReset();
    port.read(8);
    port.transmitChar(0x13);
    port.setDtr(true);
    const bool acknowledged = port.read(8) == std::vector<uint8_t>{'y'};
    port.setDtr(false);
    return acknowledged && kit.monitor().running();
}

// Machine cycles per second of wall time run one way for `seconds`.
double measure(Way way, const ktx::asm51::Result& program, const ktx::board::BoardLayout& layout,
               double seconds) {
    ktx::kit::VirtualKit kit(ktx::kit::KitClock::Fast);
    kit.setFastSlice(ktx::kit::VirtualKit::kCyclesPerSecond / 20);  // 50 ms a step
    for (const auto& block : program.code)
        std::copy(block.bytes.begin(), block.bytes.end(), kit.memory().begin() + block.address);
    ktx::kit::VirtualKitPort port(kit);
    if (way != Way::Core)
        kit.setBoard(std::make_unique<ktx::board::Board>(layout, kit.cpu().cycles()));
    std::unique_ptr<ktx::kit::VirtualKitWindow> window;
    if (way == Way::Panel) {
        window = std::make_unique<ktx::kit::VirtualKitWindow>(kit);
        window->show();
        QApplication::processEvents();
        window->keypad()->pressKey('5', true);
    } else if (way == Way::Board) {
        kit.board()->setKey('5', true, kit.board()->now());
        kit.syncBoard();
    }
    if (!startRun(kit, port)) {
        std::fprintf(stderr, "bench_kit_pace: o monitor não iniciou o programa\n");
        std::exit(1);
    }
    const uint64_t startCycles = kit.cpu().cycles();
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        if (window) {
            window->poll();
            window->repaint();  // the panel drawn as the timer's poll leaves it
        } else {
            kit.advance();
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (!kit.monitor().running()) {
        std::fprintf(stderr, "bench_kit_pace: o programa parou\n");
        std::exit(1);
    }
    return double(kit.cpu().cycles() - startCycles) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const ktx::asm51::Result program = ktx::asm51::assemble(KTX_PACE_SOURCE);
    if (!program.sourceRead || program.errorCount > 0) {
        std::fprintf(stderr, "bench_kit_pace: pace.asm não montou:\n%s", program.listing.c_str());
        return 1;
    }
    const ktx::board::BoardFileResult board = ktx::board::parseBoardText(kBoard, "pace");
    if (!board.board) {
        std::fprintf(stderr, "bench_kit_pace: %s\n", board.error.c_str());
        return 1;
    }
    std::printf("machine cycles per second of wall time; the crystal gives %llu\n",
                static_cast<unsigned long long>(ktx::kit::VirtualKit::kCyclesPerSecond));
    const struct {
        Way way;
        const char* name;
    } ways[] = {{Way::Core, "core alone"},
                {Way::Board, "core + board, every peripheral busy"},
                {Way::Panel, "core + board + panel polled and drawn"}};
    for (const auto& w : ways) {
        const double rate = measure(w.way, program, *board.board, seconds);
        std::printf("%-40s %14.0f   ratio %6.2f\n", w.name, rate,
                    rate / double(ktx::kit::VirtualKit::kCyclesPerSecond));
    }
    return 0;
}
