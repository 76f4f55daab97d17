// Bytes per second through the link code on the virtual kit, pacing off:
// a load (records of 32 bytes, as the program sends them) and a read of the
// same range (0Eh), against the real line's 960 bytes per second (9600
// baud, 10 bits a byte), and against the virtual kit driven directly, with
// no link code at all, measured in the same run (what the link's handshake
// costs on top of the kit's own work). Also what one handshaked byte costs
// the link, against the 1.04 ms a byte takes on the real line.
//
// Usage: bench_transfer [kilobytes, 1-64; default 32]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "kit/virtual_kit.h"
#include "link/kit_commands.h"
#include "link/link.h"
#include "transfer/hex.h"
#include "transfer/program_load.h"

namespace {

using namespace ktx;
using Clock = std::chrono::steady_clock;

constexpr double kRealLine = 960.0;  // bytes per second at 9600 baud, 8N1
constexpr int kRuns = 5;             // the best of these counts

class NoWindows : public link::LinkHost {
public:
    void tearDownWindows() override {}
    void reportLinkLost() override {
        std::fprintf(stderr, "bench_transfer: the link was lost\n");
        std::exit(1);
    }
};

// The program's side as after a connect, on a fresh virtual kit.
struct LinkedKit {
    LinkedKit() {
        port.open();
        port.setDtr(true);
        link.DTR_Level = 0;
        port.purge(true, false);
        kit.pressReset();
        link.Espera_rx_data_stm();  // the kit's 'P'
        uint32_t status = 0;
        port.modemStatus(status);
        link.DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
    }
    kit::VirtualKit kit{kit::KitClock::Fast};
    kit::VirtualKitPort port{kit};
    link::SharedState state;
    NoWindows host;
    link::Link link{port, state, host};
    link::KitCommands commands{link};
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename F>
double best(F&& once) {
    double fastest = 1e30;
    for (int i = 0; i < kRuns; ++i) fastest = std::min(fastest, once());
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    const int kilobytes = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 64) : 32;
    const size_t size = size_t(kilobytes) * 1024;
    std::vector<uint8_t> program(size);
    for (size_t i = 0; i < size; ++i) program[i] = uint8_t(i * 37 + 11);
    const uint16_t last = uint16_t(size - 1);
    const std::string text = hex::writeProgram(0, program);

    // Through the link: the load command, the records and the end record.
    const double linkLoad = best([&] {
        LinkedKit k;
        const auto start = Clock::now();
        k.commands.loadCommand();
        const transfer::LoadResult r = transfer::sendRecords(k.commands, text, {});
        const double took = seconds(Clock::now() - start);
        if (r.end != transfer::LoadEnd::Completed || k.kit.memory()[last] != program[last]) {
            std::fprintf(stderr, "bench_transfer: the load failed\n");
            std::exit(1);
        }
        return took;
    });
    // Through the link: 0Eh over the same range.
    const double linkRead = best([&] {
        LinkedKit k;
        for (size_t i = 0; i < size; ++i) k.kit.memory()[i] = program[i];
        std::vector<uint8_t> back;
        const auto start = Clock::now();
        k.commands.readRange(0, last, back);
        const double took = seconds(Clock::now() - start);
        if (back != program) {
            std::fprintf(stderr, "bench_transfer: the read failed\n");
            std::exit(1);
        }
        return took;
    });

    // The kit alone: the same bytes handed to its monitor directly, each
    // reply asked for by a DTR change, no handshake polling.
    const double rawLoad = best([&] {
        kit::VirtualKit kit{kit::KitClock::Fast};
        kit.plugPort();
        kit.pressReset();
        kit.hostInput().clear();
        const auto start = Clock::now();
        kit.hostTransmit(link::Cmd_Load_Prog);
        kit.driveDtr(!kit.dtr());  // the ack
        kit.hostInput().clear();
        for (size_t offset = 0; offset < size; offset += 32) {
            kit.hostTransmit(link::Cmd_Load_Prog);
            kit.hostTransmit(32);
            kit.hostTransmit(uint8_t(offset >> 8));
            kit.hostTransmit(uint8_t(offset));
            for (size_t i = offset; i < offset + 32; ++i) kit.hostTransmit(program[i]);
        }
        kit.hostTransmit(link::Cmd_Load_Prog);
        kit.hostTransmit(0);
        const double took = seconds(Clock::now() - start);
        if (kit.memory()[last] != program[last]) std::exit(1);
        return took;
    });
    const double rawRead = best([&] {
        kit::VirtualKit kit{kit::KitClock::Fast};
        for (size_t i = 0; i < size; ++i) kit.memory()[i] = program[i];
        kit.plugPort();
        kit.pressReset();
        kit.hostInput().clear();
        std::deque<uint8_t>& in = kit.hostInput();
        size_t sum = 0;
        const auto start = Clock::now();
        kit.hostTransmit(link::Cmd_Read_Range);
        kit.driveDtr(!kit.dtr());
        in.clear();
        for (uint8_t b : {uint8_t(0), uint8_t(0), uint8_t(last >> 8), uint8_t(last)})
            kit.hostTransmit(b);
        for (size_t i = 0; i <= last; ++i) {
            kit.driveDtr(!kit.dtr());
            sum += in.front();
            in.pop_front();
        }
        kit.driveDtr(!kit.dtr());  // the final ack
        const double took = seconds(Clock::now() - start);
        if (sum == 0) std::exit(1);
        return took;
    });

    const double dataBytes = double(size);
    std::printf("Transfer of %d KB through the link on the virtual kit (pacing off), best of %d\n",
                kilobytes, kRuns);
    std::printf("  the real line: %.0f bytes/s (a %d KB load takes %.0f s there)\n", kRealLine,
                kilobytes, dataBytes * 36 / 32 / kRealLine);
    const auto row = [&](const char* what, double link, double raw) {
        const double rate = dataBytes / link;
        std::printf(
            "  %-5s %12.0f bytes/s = %7.0f x the real line; the kit alone %12.0f bytes/s,"
            " link code %.0f%% of the time\n",
            what, rate, rate / kRealLine, dataBytes / raw, 100.0 * (1.0 - raw / link));
    };
    row("load:", linkLoad, rawLoad);
    row("read:", linkRead, rawRead);
    // What one handshaked byte costs the link: a load sends 36 bytes for
    // every 32 of data (0Dh, count, address, data), a read receives one per
    // byte of data.
    const double lineByte = 1e6 / kRealLine;
    const double loadByte = 1e6 * linkLoad / (dataBytes * 36 / 32);
    const double readByte = 1e6 * linkRead / dataBytes;
    std::printf("  per handshaked byte: load %.3f us, read %.3f us; the real line %.0f us a byte"
                " (%.0f x and %.0f x that)\n",
                loadByte, readByte, lineByte, lineByte / loadByte, lineByte / readByte);
    return 0;
}
