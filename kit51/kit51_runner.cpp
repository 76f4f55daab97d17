#include "kit51/kit51_runner.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "isa51/isa51.h"
#include "isa51/machine_time.h"
#include "kit/program_run.h"
#include "kit/virtual_kit.h"
#include "transfer/hex.h"

namespace ktx::kit {

namespace {

constexpr uint64_t kDefaultMax = 1'000'000;

constexpr const char* kHelp =
    "Uso: kit51 [--start ENDEREÇO] [--max N] [--trace [--cycles]] [--clock MHZ] ARQUIVO.hex\n"
    "\n"
    "Carrega um programa Intel HEX no kit virtual KTX-5170 e o executa a partir\n"
    "de ENDEREÇO até que ele retorne ao monitor (um RET ou RETI no nível em que\n"
    "começou) ou até completar N instruções.\n"
    "\n"
    "Opções:\n"
    "  --start ENDEREÇO  endereço inicial, em hexadecimal (padrão 0000)\n"
    "  --max N           no máximo N instruções, em decimal (padrão 1000000)\n"
    "  --trace           mostra uma linha por instrução executada\n"
    "  --cycles          com --trace, acrescenta a cada linha os ciclos de máquina\n"
    "                    da instrução, o total desde o início e o tempo do total\n"
    "  --clock MHZ       frequência do cristal em MHz para o tempo (padrão 11,0592)\n"
    "  --help            mostra esta ajuda\n"
    "  --version         mostra a versão\n"
    "\n"
    "Com --trace, cada linha traz o endereço e os bytes da instrução e, depois\n"
    "de dois espaços, o estado após ela, em hexadecimal (R0-R7 do banco em uso):\n"
    "  0100 75 90 FF  A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 R1=00 R2=00 R3=00 R4=00 "
    "R5=00 R6=00 R7=00\n"
    "Com --cycles, a linha continua, depois de dois espaços, com os ciclos da\n"
    "instrução, o total (com as entradas em interrupções) e o tempo do total:\n"
    "  0100 75 90 FF  A=00 ... R7=00  ciclos=2 total=2 tempo=2,170 µs\n"
    "No fim vem o estado final, na mesma forma, precedido do PC, e os ciclos de\n"
    "máquina executados com o seu tempo no cristal:\n"
    "  PC=0103 A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 ... R7=00\n"
    "  Ciclos de máquina: 2 (2,170 µs a 11,0592 MHz)\n"
    "\n"
    "O RET ou RETI que volta ao monitor não é executado nem listado: o PC final\n"
    "aponta para ele. A memória começa zerada e a CPU parte do estado de RESET\n"
    "do 8051 (SP=07).\n"
    "\n"
    "Código de saída: 0 o programa voltou ao monitor; 3 cortado por --max antes de\n"
    "voltar (um laço sem fim, ou --max pequeno demais); 2 erro nos argumentos ou no\n"
    "arquivo.\n";

std::optional<uint16_t> parseHexAddress(std::string s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) s.pop_back();
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return static_cast<uint16_t>(v);
}

std::optional<uint64_t> parseCount(const std::string& s) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

void appendHex(std::string& s, unsigned v, int digits) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    s += buf;
}

int usageError(std::ostream& err, const std::string& message) {
    err << "kit51: " << message << "\n"
        << "Uso: kit51 [--start ENDEREÇO] [--max N] [--trace [--cycles]] [--clock MHZ] "
           "ARQUIVO.hex (veja --help)\n";
    return 2;
}

}  // namespace

std::string formatState(const Cpu8051& cpu) {
    std::string s;
    auto item = [&s](const char* key, unsigned v, int digits) {
        if (!s.empty()) s += ' ';
        s += key;
        s += '=';
        appendHex(s, v, digits);
    };
    item("A", cpu.readDirect(sfr::ACC), 2);
    item("B", cpu.readDirect(sfr::B), 2);
    item("PSW", cpu.readDirect(sfr::PSW), 2);
    item("SP", cpu.readDirect(sfr::SP), 2);
    item("DPTR", static_cast<unsigned>(cpu.readDirect(sfr::DPH) << 8 | cpu.readDirect(sfr::DPL)),
         4);
    static constexpr const char* kRegs[] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
    for (int n = 0; n < 8; ++n) item(kRegs[n], cpu.reg(n), 2);
    return s;
}

std::string formatTraceLine(uint16_t address, std::span<const uint8_t> code, const Cpu8051& cpu) {
    std::string s;
    appendHex(s, address, 4);
    for (uint8_t b : code) {
        s += ' ';
        appendHex(s, b, 2);
    }
    s += "  ";
    s += formatState(cpu);
    return s;
}

int kit51Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    uint16_t start = 0;
    uint64_t maxInstructions = kDefaultMax;
    bool trace = false;
    bool cycles = false;
    uint64_t crystalHz = isa::kKitCrystalHz;
    std::optional<std::string> file;

    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        } else if (arg == "--version") {
            out << "kit51 (KTX-5170) " KTX_VERSION "\n";
            return 0;
        } else if (arg == "--trace") {
            trace = true;
        } else if (arg == "--cycles") {
            cycles = true;
        } else if (arg == "--clock") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--clock pede uma frequência em MHz");
            const auto hz = isa::parseCrystalMHz(*v);
            if (!hz) return usageError(err, "frequência inválida para --clock: '" + *v + "'");
            crystalHz = *hz;
        } else if (arg == "--start") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--start pede um endereço");
            const auto a = parseHexAddress(*v);
            if (!a) return usageError(err, "endereço inválido para --start: '" + *v + "'");
            start = *a;
        } else if (arg == "--max") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--max pede um número");
            const auto n = parseCount(*v);
            if (!n) return usageError(err, "número inválido para --max: '" + *v + "'");
            maxInstructions = *n;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError(err, "opção desconhecida: " + arg);
        } else if (file) {
            return usageError(err, "mais de um arquivo: " + arg);
        } else {
            file = arg;
        }
    }
    if (!file) return usageError(err, "falta o arquivo HEX");
    if (cycles && !trace) return usageError(err, "--cycles só vale com --trace");

    const hex::ImageResult read = hex::readImageFile(*file, hex::Rules::Strict);
    if (read.error.kind == hex::ErrorKind::CannotOpen) {
        err << "kit51: não foi possível abrir " << *file << "\n";
        return 2;
    }
    if (read.error.kind != hex::ErrorKind::None) {
        err << "kit51: " << hex::describeInFile(*file, read.error) << "\n";
        return 2;
    }
    auto kit = std::make_unique<VirtualKit>(KitClock::Fast);
    for (size_t a = 0; a < read.image.memory.size(); ++a) {
        if (read.image.loaded[a]) kit->memory()[a] = read.image.memory[a];
    }

    Cpu8051& cpu = kit->cpu();
    cpu.setPc(start);
    ProgramRun run(cpu);
    const Cpu8051::Memory& mem = kit->memory();
    const uint64_t firstCycle = cpu.cycles();
    uint64_t executed = 0;
    bool returned = false;
    if (trace) {
        while (executed < maxInstructions) {
            const uint16_t pc = cpu.pc();
            const int length = isa::instruction(mem[pc]).length;
            uint8_t code[3];
            for (int i = 0; i < length; ++i) code[i] = mem[static_cast<uint16_t>(pc + i)];
            const uint64_t before = cpu.cycles();
            const RunResult r = run.step();
            if (r.reason == StopReason::Returned) {
                returned = true;
                break;
            }
            if (r.instructions == 0) continue;  // an interrupt entry: its routine is traced
            ++executed;
            out << formatTraceLine(pc, std::span<const uint8_t>(code, length), cpu);
            if (cycles) {
                const uint64_t total = cpu.cycles() - firstCycle;
                out << "  ciclos=" << cpu.cycles() - before << " total=" << total
                    << " tempo=" << isa::formatMachineTime(total, crystalHz);
            }
            out << "\n";
        }
    } else {
        // Full speed: no instruction takes less than one machine cycle, so a
        // budget of the instructions left in cycles never runs past --max.
        while (executed < maxInstructions) {
            const RunResult r = run.advance(maxInstructions - executed);
            executed += r.instructions;
            if (r.reason == StopReason::Returned) {
                returned = true;
                break;
            }
        }
    }
    std::string pcText = "PC=";
    appendHex(pcText, cpu.pc(), 4);
    out << pcText << ' ' << formatState(cpu) << "\n";
    const uint64_t total = cpu.cycles() - firstCycle;
    out << "Ciclos de máquina: " << total << " (" << isa::formatMachineTime(total, crystalHz)
        << " a " << isa::formatCrystal(crystalHz) << ")\n";
    if (returned) return 0;
    // A script must tell a program that ended from one that was cut.
    err << "kit51: o programa não voltou ao monitor em " << maxInstructions
        << " instruções (--max)\n";
    return kExitCut;
}

}  // namespace ktx::kit
