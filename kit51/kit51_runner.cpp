#include "kit51/kit51_runner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "board/board_file.h"
#include "board/render.h"
#include "isa51/isa51.h"
#include "isa51/machine_time.h"
#include "kit/board_wiring.h"
#include "kit/program_run.h"
#include "kit/virtual_kit.h"
#include "kit51/board_script.h"
#include "transfer/hex.h"

namespace ktx::kit {

namespace {

constexpr uint64_t kDefaultMax = 1'000'000;

constexpr const char* kHelp =
    "Uso: kit51 [--start ENDEREÇO] [--max N] [--trace [--cycles]] [--clock MHZ]\n"
    "             [--board PLACA] [--time DURAÇÃO] [--at TEMPO AÇÃO]...\n"
    "             [--script ARQUIVO] ARQUIVO.hex\n"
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
    "  --board PLACA     liga a placa de laboratório descrita no arquivo PLACA;\n"
    "                    quando não há arquivo com esse nome, PLACA pode ser uma\n"
    "                    das placas prontas:\n"
    "                    %PRESETS%\n"
    "  --time DURAÇÃO    executa o programa por DURAÇÃO do tempo do kit: 500ms,\n"
    "                    2s, 1,5s, 250us ou 120000c (ciclos de máquina); chegar\n"
    "                    ao fim do tempo é um fim normal (código 0), e só um\n"
    "                    --max dado corta antes\n"
    "  --at TEMPO AÇÃO   com --board, faz AÇÃO na placa em TEMPO, contado do início\n"
    "                    (pode se repetir): --at 100ms 'tecla 5'\n"
    "  --script ARQUIVO  com --board, as ações de ARQUIVO, uma por linha: TEMPO AÇÃO\n"
    "                    (# começa um comentário)\n"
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
    "Ações na placa (NOME é um botão, chave ou fonte de pulsos, pelo nome que tem\n"
    "no arquivo da placa ou pelo pino: INT0, P0.3, T0):\n"
    "  tecla T [DURAÇÃO]      aperta a tecla T do teclado e a solta depois de DURAÇÃO\n"
    "                         (padrão 30ms); a tecla # se escreve tecla #\n"
    "  aperta NOME [DURAÇÃO]  fecha o botão NOME e o abre depois de DURAÇÃO\n"
    "                         (padrão 30ms)\n"
    "  fecha NOME             fecha o botão ou chave NOME (o pino vai a 0)\n"
    "  abre NOME              abre o botão ou chave NOME (o pino fica solto)\n"
    "  pulsos NOME HZ [N]     liga a fonte de pulsos NOME em HZ (1000, 2,5 ou 2kHz):\n"
    "                         N pulsos, ou sem fim\n"
    "  para NOME              desliga a fonte de pulsos NOME\n"
    "  digita \"TEXTO\"         digita TEXTO no terminal serial (\\r \\n \\t \\\\ \\\" \\xNN)\n"
    "Um roteiro de exemplo:\n"
    "  # aperta o botão três vezes\n"
    "  100ms aperta INT0\n"
    "  300ms aperta INT0 50ms\n"
    "  0,5s  aperta INT0\n"
    "Um nome que a placa não tem é um erro antes de executar.\n"
    "\n"
    "Com --board, antes do estado final vem o que a placa mostrou, uma linha por\n"
    "mudança, em ordem de tempo (ms desde o início): LEDs pelo nome da fileira, os\n"
    "displays (display1...), as linhas do LCD (lcd1, lcd2), o texto do terminal\n"
    "(serial) e notas para o aluno (nota):\n"
    "  t=0.000ms P1=11111111\n"
    "  t=200.000ms display1=\"0001\"\n"
    "  t=250.000ms lcd1=\"KTX-5170        \"\n"
    "Um arquivo de placa com erro é informado com a linha e a coluna (código 2): a\n"
    "saída nunca é a de outra placa.\n"
    "\n"
    "Código de saída: 0 o programa voltou ao monitor, ou --time chegou ao fim; 3\n"
    "cortado por --max antes de voltar (um laço sem fim, ou --max pequeno demais); 2\n"
    "erro nos argumentos, no arquivo, na placa ou no roteiro.\n";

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
           "[--board PLACA ...] ARQUIVO.hex (veja --help)\n";
    return 2;
}

// The names of the built-in boards: "padrao, display_direto, ...".
std::string presetNames() {
    std::string names;
    for (const board::BoardPreset& p : board::boardPresets()) {
        if (!names.empty()) names += ", ";
        names += p.name;
    }
    return names;
}

// The help, with the built-in boards' names in it.
std::string helpText() {
    std::string help = kHelp;
    const std::string mark = "%PRESETS%";
    help.replace(help.find(mark), mark.size(), presetNames());
    return help;
}

// The board `name` names: the board file of that name, or else the
// built-in board; an error for the user when neither gives one.
board::BoardFileResult loadBoard(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
        if (const board::BoardPreset* preset = board::findBoardPreset(name))
            return board::parseBoardText(preset->text, preset->name);
        board::BoardFileResult none;
        none.error = "não há arquivo nem placa pronta \"" + name +
                     "\" (placas prontas: " + presetNames() + ")";
        return none;
    }
    return board::loadBoardFile(name);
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
    bool maxGiven = false;
    std::optional<std::string> boardName;
    std::optional<uint64_t> runCycles;
    std::vector<ScriptAction> actions;
    std::vector<std::string> scripts;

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
            out << helpText();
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
            maxGiven = true;
        } else if (arg == "--board") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--board pede um arquivo de placa ou uma placa pronta");
            boardName = *v;
        } else if (arg == "--time") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--time pede uma duração");
            const auto c = parseDuration(*v);
            if (!c || *c == 0)
                return usageError(err, "duração inválida para --time: '" + *v +
                                           "' (escreva por exemplo " + kDurationForms + ")");
            runCycles = *c;
        } else if (arg == "--at") {
            // "--at 100ms 'tecla 5'", or the whole line in one word.
            const auto when = takeValue();
            if (!when)
                return usageError(err, "--at pede um tempo e uma ação: --at 100ms 'tecla 5'");
            std::string line = *when;
            if (line.find_first_of(" \t") == std::string::npos) {
                if (i + 1 >= args.size())
                    return usageError(err, "--at " + line + " pede uma ação: --at 100ms 'tecla 5'");
                line += ' ' + args[++i];
            }
            ScriptResult one = parseScriptLine(line, "--at " + line);
            if (!one.error.empty()) return usageError(err, one.error);
            if (one.actions.empty()) return usageError(err, "--at pede um tempo e uma ação");
            for (ScriptAction& a : one.actions) actions.push_back(std::move(a));
        } else if (arg == "--script") {
            const auto v = takeValue();
            if (!v) return usageError(err, "--script pede um arquivo de ações");
            scripts.push_back(*v);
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
    if (!boardName && (!actions.empty() || !scripts.empty()))
        return usageError(err, "--at e --script agem numa placa: falta --board");
    for (const std::string& script : scripts) {
        ScriptResult read = loadScriptFile(script);
        if (!read.error.empty()) {
            err << "kit51: " << read.error << "\n";
            return 2;
        }
        for (ScriptAction& a : read.actions) actions.push_back(std::move(a));
    }
    std::optional<board::BoardLayout> layout;
    if (boardName) {
        board::BoardFileResult read = loadBoard(*boardName);
        if (!read.board) {
            err << "kit51: " << read.error << "\n";
            return 2;
        }
        layout = std::move(read.board);
    }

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
    const uint64_t firstCycle = cpu.cycles();
    // The board starts with the program; what the user does is queued on it
    // at its cycle, every name checked before the program runs.
    std::unique_ptr<board::Board> board;
    std::unique_ptr<BoardWiring> wiring;
    if (layout) {
        board = std::make_unique<board::Board>(*layout, firstCycle);
        board->setRecording(true);
        std::stable_sort(actions.begin(), actions.end(),
                         [](const ScriptAction& a, const ScriptAction& b) { return a.at < b.at; });
        for (const ScriptAction& a : actions) {
            const std::string fault = queueAction(*board, a, firstCycle);
            if (!fault.empty()) {
                err << "kit51: " << fault << "\n";
                return 2;
            }
        }
        wiring = std::make_unique<BoardWiring>(cpu, *board);
    }
    // With --time, the time ends the run; --max only when given.
    if (runCycles && !maxGiven) maxInstructions = std::numeric_limits<uint64_t>::max();
    const uint64_t endCycle = firstCycle + runCycles.value_or(0);
    bool timeUp = false;
    auto cyclesLeft = [&]() -> uint64_t {
        if (!runCycles) return std::numeric_limits<uint64_t>::max();
        if (cpu.cycles() >= endCycle) timeUp = true;
        return timeUp ? 0 : endCycle - cpu.cycles();
    };
    ProgramRun run(cpu);
    auto advance = [&](uint64_t budget) {
        return wiring ? wiring->advance(run, budget) : run.advance(budget);
    };
    const Cpu8051::Memory& mem = kit->memory();
    uint64_t executed = 0;
    bool returned = false;
    if (trace) {
        while (executed < maxInstructions && cyclesLeft() > 0) {
            const uint16_t pc = cpu.pc();
            const int length = isa::instruction(mem[pc]).length;
            uint8_t code[3];
            for (int i = 0; i < length; ++i) code[i] = mem[static_cast<uint16_t>(pc + i)];
            const uint64_t before = cpu.cycles();
            const RunResult r = advance(1);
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
            const uint64_t budget = std::min(maxInstructions - executed, cyclesLeft());
            if (budget == 0) break;
            const RunResult r = advance(budget);
            executed += r.instructions;
            if (r.reason == StopReason::Returned) {
                returned = true;
                break;
            }
        }
    }
    if (board) {
        // What the board showed, its times counted from the program's start.
        board->finish(cpu.cycles());
        std::vector<board::BoardEvent> events = board->takeEvents();
        for (board::BoardEvent& e : events) e.cycle -= std::min(e.cycle, firstCycle);
        for (const std::string& line : board::renderEvents(std::move(events))) out << line << "\n";
    }
    std::string pcText = "PC=";
    appendHex(pcText, cpu.pc(), 4);
    out << pcText << ' ' << formatState(cpu) << "\n";
    const uint64_t total = cpu.cycles() - firstCycle;
    out << "Ciclos de máquina: " << total << " (" << isa::formatMachineTime(total, crystalHz)
        << " a " << isa::formatCrystal(crystalHz) << ")\n";
    if (returned || timeUp) return 0;
    // A script must tell a program that ended from one that was cut.
    err << "kit51: o programa não voltou ao monitor em " << maxInstructions
        << " instruções (--max)\n";
    return kExitCut;
}

}  // namespace ktx::kit
