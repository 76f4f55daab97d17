#include "kitload/kitload.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <ostream>

#include "fileio/safe_file.h"
#include "link/port_map.h"
#include "link/com_port.h"
#include "link/kit_commands.h"
#include "link/link.h"
#include "transfer/hex.h"
#include "transfer/program_load.h"
#include "transfer/program_save.h"

namespace ktx::kitload {

namespace {

using link::Outcome;
namespace fs = std::filesystem;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string hex2(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// An address in hexadecimal: 1 to 4 digits, with an optional 0x or h.
std::optional<uint16_t> parseAddress(std::string s) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) s.pop_back();
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                               ? c - '0'
                                               : std::tolower(c) - 'a' + 10);
    }
    return static_cast<uint16_t>(v);
}

std::optional<int> parseSeconds(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool isSource(const std::string& file) {
    return lower(fs::path(file).extension().string()) == ".asm";
}

// The link's host: no windows to tear down; a lost link is said on err.
class Host : public link::LinkHost {
public:
    explicit Host(std::ostream& err) : err_(err) {}
    void tearDownWindows() override { lost = true; }
    void reportLinkLost() override {
        err_ << "kitload: Erro de Comunicação! (o KTX-5170 deixou de responder)\n";
    }
    bool lost = false;

private:
    std::ostream& err_;
};

// Shows the progress of a transfer on err, on one line rewritten in place,
// when `enabled` (err is a terminal and kitload is not quiet):
// "Gravando P.hex:  42% (129 de 307 bytes)".
class ProgressLine {
public:
    ProgressLine(const Io& io, bool enabled, std::string what)
        : io_(io), enabled_(enabled), what_(std::move(what)) {}
    ~ProgressLine() {
        if (shown_) io_.err << "\n";
    }
    transfer::Progress callback() {
        if (!enabled_) return {};
        return [this](size_t done, size_t total) {
            const auto now = std::chrono::steady_clock::now();
            if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
            last_ = now;
            shown_ = true;
            // Rounded down: 100% only once every byte has gone.
            const auto percent = static_cast<unsigned>(total == 0 ? 100 : done * 100 / total);
            char pct[8];
            std::snprintf(pct, sizeof pct, "%3u%%", percent);
            io_.err << "\r" << what_ << ": " << pct << " (" << done << " de " << total << " bytes)"
                    << std::flush;
        };
    }

private:
    const Io& io_;
    bool enabled_;
    std::string what_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// The runs of addresses an image loads, as the user reads them:
// "0020-0026, 0800-092B" (a lone byte by its address); past eight runs, how
// many more there are.
std::string rangesText(const std::vector<std::pair<uint16_t, uint16_t>>& ranges) {
    constexpr size_t kShown = 8;
    std::string text;
    for (size_t i = 0; i < ranges.size() && i < kShown; ++i) {
        const auto [first, last] = ranges[i];
        if (i > 0) text += ", ";
        text += first == last ? hex4(first) : hex4(first) + "-" + hex4(last);
    }
    if (ranges.size() > kShown)
        text += " e mais " + std::to_string(ranges.size() - kShown) + " faixas";
    return text;
}

// "307 bytes em 0020-0026, 0800-092B": the bytes an image loads, and where.
std::string extentText(const hex::Image& image) {
    const auto ranges = transfer::loadedRanges(image);
    size_t bytes = 0;
    for (const auto& [first, last] : ranges) bytes += size_t(last - first) + 1;
    return std::to_string(bytes) + " bytes em " + rangesText(ranges);
}

// What a file that cannot be written gets: its name and the system's reason.
std::string cannotWrite(const std::string& file, const fileio::WriteError& error) {
    return "kitload: " + file + ": não foi possível gravar o arquivo: " + error.reason + "\n";
}

// One connection to the kit and the operations over it.
class Session {
public:
    Session(const Options& options, link::SerialPort& port, const Io& io)
        : options_(options),
          port_(port),
          io_(io),
          host_(io.err),
          link_(port, state_, host_),
          kit_(link_) {}

    // Opens the port and waits for the kit's mode byte after its RESET.
    bool connect() {
        detail("Abrindo a porta " + portText());
        if (!port_.open()) {
            io_.err << "kitload: não foi possível abrir a porta " << portText();
            if (const link::PortOpenError why = port_.openError())
                io_.err << ": " << link::portOpenReason(why);
            io_.err << "\n";
            return false;
        }
        // Every byte waits for a change of DSR: a port whose modem lines
        // cannot be read can never carry the kit's protocol.
        if (uint32_t status = 0; !port_.modemStatus(status)) return noModemLines();
        port_.setDtr(true);
        link_.DTR_Level = 0;
        port_.purge(true, false);  // a byte left over is no answer to RESET
        if (io_.pressReset) {
            detail("Apertando o RESET do kit virtual");
            io_.pressReset();
        } else {
            // A request, not news: said even when quiet.
            io_.err << "Pressione o botão RESET do KTX-5170...\n";
        }
        const auto until = std::chrono::steady_clock::now() + options_.resetWait;
        while (!link_.takeArrived({'P', 'T'})) {
            if (std::chrono::steady_clock::now() >= until) {
                io_.err << "kitload: KTX-5170 inoperante, verifique se ele está ligado\n";
                return false;
            }
            if (io_.sleep) io_.sleep(std::chrono::milliseconds(10));
        }
        keyboard_ = link_.Rx_Byte == 'T';
        uint32_t status = 0;
        if (keyboard_) {
            // As the program does after a 'T': the port opened again, DTR at
            // DSR's level.
            port_.close();
            port_.open();
            if (!port_.modemStatus(status)) return noModemLines();
            const bool dsr = (status & link::kModemDsrOn) != 0;
            link_.DSR_Level = dsr ? 0 : 1;
            port_.setDtr(dsr);
            link_.DTR_Level = dsr ? 0 : 1;
            say("KTX-5170 no modo teclado");
        } else {
            if (!port_.modemStatus(status)) return noModemLines();
            link_.DSR_Level = (status & link::kModemDsrOn) ? 0 : 1;
            detail("KTX-5170 no modo PC");
        }
        return true;
    }

    // The port as the user reads it: "COM1 (/dev/ttyUSB0)", "/dev/ttyUSB0".
    std::string portText() const { return link::portDescription(options_.port, options_.portMap); }

    // A port whose modem lines cannot be read: says so and gives it back.
    bool noModemLines() {
        port_.close();
        io_.err << "kitload: a porta " << portText()
                << " não tem as linhas de modem (DTR e DSR) que o KTX-5170 usa a cada byte;\n"
                   "use uma porta RS-232 ou um adaptador USB-serial com DTR e DSR\n";
        return false;
    }

    bool write(const Operation& op, const hex::Image& image) {
        detail("Gravando " + op.file + ": " + extentText(image));
        if (keyboard_) ask("Coloque o módulo no modo de carregamento");
        transfer::LoadResult loaded;
        {
            ProgressLine line(io_, showProgress(), "Gravando " + op.file);
            if (!keyboard_ && kit_.loadCommand() != Outcome::Ok) return lost();
            loaded = transfer::sendRecords(kit_, transfer::loadText(image),
                                           {keyboard_, line.callback()});
        }
        if (loaded.end != transfer::LoadEnd::Completed) return lost();
        detail(op.file + ": " + std::to_string(loaded.records) + " registro(s) enviado(s)");
        if (keyboard_) {
            say(op.file + ": " + std::to_string(image.dataBytes) +
                " bytes gravados (sem verificação no modo teclado)");
            return true;
        }
        // The program counter goes to the program's start, as after a load
        // from the program's menu.
        if (image.start && !writePc(*image.start)) return false;
        if (!options_.verify) {
            say(op.file + ": " + std::to_string(image.dataBytes) + " bytes gravados");
            return true;
        }
        const std::optional<transfer::VerifyResult> v = readBack(op.file, loaded.sent);
        if (!v) return false;
        if (v->differing > 0) {
            const transfer::Mismatch& m = v->first.front();
            io_.err << "kitload: " << op.file << ": a verificação encontrou " << v->differing
                    << " byte(s) diferente(s); o primeiro em " << hex4(m.address) << " (carregado "
                    << hex2(m.expected) << ", lido " << hex2(m.found) << ")\n";
            return false;
        }
        say(op.file + ": " + std::to_string(v->compared) + " bytes gravados e verificados");
        return true;
    }

    // Compares the file's bytes with the kit's program memory, writing nothing.
    bool verify(const Operation& op, const hex::Image& image) {
        if (!pcMode("verify")) return false;
        const std::optional<transfer::VerifyResult> v = readBack(op.file, image);
        if (!v) return false;
        if (v->differing == 0) {
            say(op.file + ": " + std::to_string(v->compared) + " bytes iguais aos do kit");
            return true;
        }
        io_.err << "kitload: " << op.file << ": " << v->differing << " de " << v->compared
                << " bytes do kit diferem do arquivo:\n";
        for (const transfer::Mismatch& m : v->first)
            io_.err << "  " << hex4(m.address) << ": kit " << hex2(m.found) << ", arquivo "
                    << hex2(m.expected) << "\n";
        if (v->differing > v->first.size())
            io_.err << "  (e mais " << v->differing - v->first.size() << ")\n";
        return false;
    }

    bool read(const Operation& op) {
        if (keyboard_) ask("Aperte a tecla Serial - opção Salvar no KTX-5170");
        detail("Lendo " + hex4(op.first) + "-" + hex4(op.last) + " (" +
               std::to_string(op.last - op.first + 1) + " bytes) para " + op.file);
        std::string text;
        Outcome got;
        {
            ProgressLine line(io_, showProgress(), "Lendo " + op.file);
            got = isSource(op.file)
                      ? transfer::readSource(kit_, op.first, op.last, text, line.callback())
                      : transfer::readHex(kit_, op.first, op.last, text, line.callback());
        }
        if (got == Outcome::LinkLost) return lost();
        if (got != Outcome::Ok) {
            io_.err << "kitload: " << op.file
                    << ": o KTX-5170 respondeu fora do esperado; nada foi gravado\n";
            return false;
        }
        if (const fileio::WriteError e = fileio::writeFile(op.file, text)) {
            io_.err << cannotWrite(op.file, e);
            return false;
        }
        say(op.file + ": " + hex4(op.first) + "-" + hex4(op.last) + " lidos");
        return true;
    }

    bool runProgram(const Operation& op) {
        if (!pcMode("run")) return false;
        if (op.address && !writePc(*op.address)) return false;
        if (kit_.startRun() != Outcome::Ok) return lost();
        say("Executando...");
        const auto until = std::chrono::steady_clock::now() + options_.runLimit;
        while (!link_.takeArrived({'y'})) {
            if (std::chrono::steady_clock::now() >= until) {
                io_.err << "kitload: o programa não voltou ao monitor em "
                        << options_.runLimit.count() << " s\n";
                return false;
            }
            if (io_.sleep) io_.sleep(std::chrono::milliseconds(1));
        }
        link::BlockSink none;
        if (kit_.finishRun(0, 0, op.address.value_or(0), none) != Outcome::Ok) return lost();
        detail("O programa voltou ao monitor");
        return true;
    }

    bool regs() {
        if (!pcMode("regs")) return false;
        detail("Lendo os registradores");
        struct Sink : link::BlockSink {
            void registers(const link::RegImage& r) override { image = r; }
            void intRow(int row, uint8_t a) override { rows[size_t(row)] = a; }
            void intCell(int row, int col, uint8_t v) override {
                ram[uint8_t(rows[size_t(row)] + col)] = v;
            }
            link::RegImage image;
            std::array<uint8_t, link::kIntRows> rows{};
            std::array<uint8_t, 256> ram{};
        } sink;
        const Outcome got = kit_.getData(0, sink);
        if (got == Outcome::LinkLost) return lost();
        if (got != Outcome::Ok) {
            io_.err << "kitload: o KTX-5170 não respondeu ao pedido de registradores\n";
            return false;
        }
        // R0-R7 of the bank in use, from the internal RAM window (00h-2Fh).
        const link::RegImage& r = sink.image;
        const unsigned bank = (r.psw() >> 3) & 3;
        std::string line = "PC=" + hex4(r.pc()) + " A=" + hex2(r.acc()) + " B=" + hex2(r.b()) +
                           " PSW=" + hex2(r.psw()) + " SP=" + hex2(r.sp()) +
                           " DPTR=" + hex4(r.dptr());
        for (unsigned n = 0; n < 8; ++n)
            line += " R" + std::to_string(n) + "=" + hex2(sink.ram[bank * 8 + n]);
        io_.out << line << "\n";
        detail("Registradores lidos");
        return true;
    }

private:
    // News of the work: said unless quiet.
    void say(const std::string& text) {
        if (options_.verbosity != Verbosity::Quiet) io_.err << text << "\n";
    }
    // The steps in detail: said when verbose.
    void detail(const std::string& text) {
        if (options_.verbosity == Verbosity::Verbose) io_.err << text << "\n";
    }
    bool showProgress() const { return io_.progress && options_.verbosity != Verbosity::Quiet; }
    // Reads the kit's program memory over the runs `image` loads and
    // compares it with `image`; nothing when the link was lost (said).
    std::optional<transfer::VerifyResult> readBack(const std::string& file,
                                                   const hex::Image& image) {
        detail("Verificando " + file + ": " + extentText(image));
        transfer::VerifyResult v;
        {
            ProgressLine line(io_, showProgress(), "Verificando " + file);
            v = transfer::verify(kit_, image, line.callback());
        }
        if (v.outcome != Outcome::Ok) {
            lost();
            return std::nullopt;
        }
        return v;
    }
    bool lost() {
        if (!host_.lost) io_.err << "kitload: a ligação com o KTX-5170 se perdeu\n";
        return false;
    }
    bool pcMode(const char* what) {
        if (!keyboard_) return true;
        io_.err << "kitload: " << what << " pede o KTX-5170 no modo PC\n";
        return false;
    }
    void ask(const std::string& request) {
        if (io_.askUser) io_.askUser(request);
    }
    // The program counter written as the program's register panel does: the
    // high byte (7Ah), then the low byte (10h) with a program window.
    bool writePc(uint16_t pc) {
        link::BlockSink none;
        uint8_t stored = 0;
        for (auto [code, value] : {std::pair<uint8_t, uint8_t>{link::kCodePcHigh, pc >> 8},
                                   std::pair<uint8_t, uint8_t>{link::kCodePcLow, pc & 0xFF}}) {
            const Outcome got = kit_.writeRegEsp(code, value, none, &stored, pc);
            if (got == Outcome::LinkLost) return lost();
            if (got != Outcome::Ok) {
                io_.err << "kitload: o KTX-5170 não aceitou o PC " << hex4(pc) << "\n";
                return false;
            }
        }
        detail("PC posto em " + hex4(pc));
        return true;
    }

    const Options& options_;
    link::SerialPort& port_;
    const Io& io_;
    link::SharedState state_;
    Host host_;
    link::Link link_;
    link::KitCommands kit_;
    bool keyboard_ = false;
};

}  // namespace

Parsed parse(const std::vector<std::string>& args) {
    Parsed out;
    Options& o = out.options;
    auto fail = [&out](std::string message) {
        out.error = std::move(message);
        return out;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto take = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--port") {
            const auto v = take();
            const std::string port = v ? link::portArgument(*v) : std::string();
            if (port.empty())
                return fail("porta desconhecida: " + v.value_or("") +
                            " (use COM1 a COM4, virtual ou o caminho do dispositivo, como "
                            "/dev/ttyUSB0)");
            o.port = port;
            o.portGiven = true;
        } else if (arg == "--virtual-kit") {
            o.port = link::kVirtualKitPort;
            o.portGiven = true;
        } else if (arg == "--map") {
            const auto v = take();
            const std::string name = v ? v->substr(0, v->find('=')) : std::string();
            const std::string port = link::normalizePortName(name);
            if (!v || v->find('=') == std::string::npos || port.empty() ||
                port == link::kVirtualKitPort || !o.portMap.parse(port + v->substr(v->find('='))))
                return fail("mapeamento inválido: " + v.value_or("") +
                            " (use COMn=DISPOSITIVO, n de 1 a 4)");
        } else if (arg == "-q" || arg == "--quiet" || arg == "-v" || arg == "--verbose") {
            const Verbosity v =
                arg == "-q" || arg == "--quiet" ? Verbosity::Quiet : Verbosity::Verbose;
            if (o.verbosity != Verbosity::Normal && o.verbosity != v)
                return fail("-q e -v não podem ser usadas juntas");
            o.verbosity = v;
        } else if (arg == "--no-verify") {
            o.verify = false;
        } else if (arg == "--wait" || arg == "--timeout") {
            const auto v = take();
            const auto s = v ? parseSeconds(*v) : std::nullopt;
            if (!s || *s < 1) return fail(arg + " pede um número de segundos");
            (arg == "--wait" ? o.resetWait : o.runLimit) = std::chrono::seconds(*s);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("opção desconhecida: " + args[i]);
        } else if (arg == "write") {
            if (i + 1 >= args.size()) return fail("write pede um arquivo");
            Operation op{Operation::Write, args[++i], 0, 0, std::nullopt};
            o.operations.push_back(op);
        } else if (arg == "verify") {
            if (i + 1 >= args.size()) return fail("verify pede um arquivo");
            o.operations.push_back({Operation::Verify, args[++i], 0, 0, std::nullopt});
        } else if (arg == "read") {
            if (i + 3 >= args.size()) return fail("read pede PRIMEIRO ÚLTIMO ARQUIVO");
            const auto first = parseAddress(args[i + 1]);
            const auto last = parseAddress(args[i + 2]);
            if (!first || !last)
                return fail("endereço inválido em read: " + args[i + 1] + " " + args[i + 2]);
            if (*first > *last) return fail("read: o primeiro endereço passa do último");
            const std::string file = args[i + 3];
            if (isSource(file) && uint32_t(*last) < uint32_t(*first) + 2)
                return fail("read: o código fonte pede ao menos três bytes");
            o.operations.push_back({Operation::Read, file, *first, *last, std::nullopt});
            i += 3;
        } else if (arg == "run") {
            Operation op{Operation::Run, {}, 0, 0, std::nullopt};
            if (i + 1 < args.size()) {
                if (const auto a = parseAddress(args[i + 1])) {
                    op.address = a;
                    ++i;
                }
            }
            o.operations.push_back(op);
        } else if (arg == "regs") {
            o.operations.push_back({Operation::Regs, {}, 0, 0, std::nullopt});
        } else {
            return fail("operação desconhecida: " + arg);
        }
    }
    if (!o.help && !o.version && o.operations.empty()) return fail("nenhuma operação");
    return out;
}

std::string versionLine() {
    return "kitload (KTX-5170) " KTX_VERSION "\n";
}

std::string help() {
    return "Uso: kitload [--port PORTA] [--map COMn=DISPOSITIVO] [opções] OPERAÇÃO...\n"
           "\n"
           "Carrega programas Intel HEX no KTX-5170 e os lê de volta, sem janelas.\n"
           "As operações rodam em ordem, numa só conexão:\n"
           "  write ARQUIVO.hex        grava o programa no kit, põe o PC no seu início e\n"
           "                           confere o que foi gravado\n"
           "  verify ARQUIVO.hex       compara o arquivo com a memória de programa do kit,\n"
           "                           sem gravar nada; diz os primeiros endereços que\n"
           "                           diferem (o byte do kit e o do arquivo)\n"
           "  read PRIMEIRO ÚLTIMO ARQUIVO\n"
           "                           lê a memória de programa de PRIMEIRO a ÚLTIMO\n"
           "                           (hexadecimal) para ARQUIVO: código fonte se ele\n"
           "                           termina em .asm, Intel HEX nos outros casos\n"
           "  run [ENDEREÇO]           executa o programa (a partir de ENDEREÇO, ou do PC)\n"
           "                           até que ele volte ao monitor\n"
           "  regs                     mostra os registradores, como o kit51:\n"
           "                           PC=0100 A=00 B=00 PSW=00 SP=07 DPTR=0000 R0=00 ... "
           "R7=00\n"
           "\n"
           "Opções:\n"
           "  --port PORTA             COM1 a COM4, o caminho de um dispositivo\n"
           "                           (/dev/ttyUSB0), ou virtual (o kit virtual, dentro\n"
           "                           do kitload, que aperta o seu RESET sozinho);\n"
           "                           padrão: a porta escolhida por último em\n"
           "                           \"Configurar Serial\" do programa (COM1 no início)\n"
           "  --virtual-kit            o mesmo que --port virtual\n"
           "  --map COMn=DISPOSITIVO   dispositivo por trás de uma porta COM (pode repetir);\n"
           "                           padrão: os do programa; no Linux, de início,\n"
           "                           COM1..COM4 = /dev/ttyS0../dev/ttyS3\n"
           "  --no-verify              write não confere o que gravou\n"
           "  -q, --quiet              só os erros (e os pedidos, como o do RESET)\n"
           "  -v, --verbose            diz cada passo ao começar e ao terminar, com os\n"
           "                           bytes e os endereços\n"
           "  --wait S                 espera o RESET do kit por até S segundos (padrão 60)\n"
           "  --timeout S              run espera o fim do programa por até S segundos\n"
           "                           (padrão 10)\n"
           "  -h, --help               mostra esta ajuda\n"
           "  --version                mostra a versão\n"
           "\n"
           "Os arquivos de write e verify são lidos antes de abrir a porta, com as regras\n"
           "estritas (soma de verificação, tamanho de cada registro, nenhum registro além de\n"
           "FFFFh, nenhum endereço com dois valores, dados antes do registro de fim, até\n"
           "16 MB): um arquivo com defeito não envia nada ao kit. Com o kit no modo\n"
           "teclado, write e read pedem a tecla do kit e esperam Enter; verify, run e\n"
           "regs pedem o modo PC. Com a saída de erros num terminal, o progresso de cada\n"
           "transferência aparece nela, com a porcentagem; fora de um terminal, não.\n"
           "\n"
           "Código de saída: 0 tudo feito; 1 uma operação falhou (ligação perdida,\n"
           "write ou verify com diferenças, arquivo com defeito); 2 erro nos argumentos.\n";
}

int run(const Options& options, link::SerialPort& port, const Io& io) {
    // Every file to write or verify is read first: a bad one sends nothing at all.
    std::vector<hex::Image> images;
    for (const Operation& op : options.operations) {
        if (op.kind != Operation::Write && op.kind != Operation::Verify) continue;
        hex::ImageResult read = hex::readImageFile(op.file, hex::Rules::Strict);
        if (read.error.kind == hex::ErrorKind::CannotOpen) {
            io.err << "kitload: " << op.file << ": não foi possível abrir o arquivo\n";
            return kFailed;
        }
        if (read.error.kind != hex::ErrorKind::None) {
            io.err << "kitload: " << hex::describeInFile(op.file, read.error) << "\n";
            return kFailed;
        }
        images.push_back(std::move(read.image));
    }
    // And every place to read into is checked: one that cannot be written
    // is found out before the kit is asked for anything.
    for (const Operation& op : options.operations) {
        if (op.kind != Operation::Read) continue;
        if (const fileio::WriteError e = fileio::checkWritable(op.file)) {
            io.err << cannotWrite(op.file, e);
            return kFailed;
        }
    }

    Session session(options, port, io);
    if (!session.connect()) return kFailed;
    size_t image = 0;
    for (const Operation& op : options.operations) {
        bool ok = false;
        switch (op.kind) {
            case Operation::Write:
                ok = session.write(op, images[image++]);
                break;
            case Operation::Verify:
                ok = session.verify(op, images[image++]);
                break;
            case Operation::Read:
                ok = session.read(op);
                break;
            case Operation::Run:
                ok = session.runProgram(op);
                break;
            case Operation::Regs:
                ok = session.regs();
                break;
        }
        if (!ok) {
            port.close();
            return kFailed;
        }
    }
    port.close();
    return kDone;
}

}  // namespace ktx::kitload
