// The student's loop while connected: a 4 KB program changed in the source
// window, assembled and loaded into the virtual kit (its real-time pacing
// off) with "&Assemblar e Carregar": the save, asm51 run as a process, the
// load with its read-back check, the program counter and the views. Printed
// as a time and against the real kit's floor: the bytes that crossed the
// line, at 9600 baud (960 bytes a second).
//
// Usage: bench_reload
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/common/counting_port.h"
#include "kit/virtual_kit.h"
#include "platform/test_platform.h"
#include "tests/common/kit_window.h"

namespace {

using namespace ktx;

constexpr int kRuns = 5;  // the best of these counts

// 2048 two-byte instructions from 0000h: 4 KB of code; `variant` changes
// the immediate values, as an edit would.
QByteArray program(int variant) {
    QByteArray text = "; 4 KB de MOV A,#n\n\tORG\t0000H\n";
    for (int i = 0; i < 2048; ++i)
        text += "\tMOV\tA,#" + QByteArray::number((i * 7 + variant) & 0xFF) + "\n";
    text += "\tEND\n";
    return text;
}

struct Measure {
    double wall = 0;
    uint64_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("grande.asm"));

    kit::VirtualKit kit(kit::KitClock::Fast);
    platform::TestPlatform platform;
    kit::VirtualKitPort kitPort(kit);
    uint64_t bytes = 0;
    testing::KitWindow window(platform, [&]() -> std::unique_ptr<link::SerialPort> {
        return std::make_unique<bench::CountingPort>(kitPort, bytes);
    });
    window.setAssembler(QStringLiteral(KTX_ASM51_PATH), QStringLiteral(KTX_MOD51_PATH));
    window.comPort().open();
    window.comPort().setDtr(true);
    window.link().DTR_Level = 0;
    kit.pressReset();
    window.comPort().read(8);
    uint32_t status = 0;
    window.comPort().modemStatus(status);
    window.link().DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
    window.connect();

    QFile f(source);
    if (!f.open(QIODevice::WriteOnly) || f.write(program(0)) < 0) {
        std::fprintf(stderr, "bench_reload: cannot write %s\n", qPrintable(source));
        return 1;
    }
    f.close();
    window.openSource(source);

    Measure best;
    for (int run = 0; run < kRuns; ++run) {
        // An edit that changes every immediate value.
        if (run > 0) window.editSource(QString::fromUtf8(program(run)));
        bytes = 0;
        QElapsedTimer wall;
        wall.start();
        const bool loaded = window.assembleAndLoad();
        const Measure m{double(wall.nsecsElapsed()) * 1e-9, bytes};
        if (!loaded || kit.memory()[0x0FFF] != uint8_t((2047 * 7 + run) & 0xFF)) {
            std::fprintf(stderr, "bench_reload: the program did not reach the kit\n");
            return 1;
        }
        if (run == 0 || m.wall < best.wall) best = m;
    }
    const double floor = double(best.bytes) / 960.0;
    std::printf(
        "assemble and load 4 KB while connected, virtual kit: %.3f s "
        "(best of %d; %llu bytes crossed the line)\n",
        best.wall, kRuns, static_cast<unsigned long long>(best.bytes));
    std::printf("real kit's line floor for the same bytes at 9600 baud: %.2f s\n", floor);
    std::printf("ratio real kit's floor / virtual kit: %.0f\n", floor / best.wall);
    return 0;
}
