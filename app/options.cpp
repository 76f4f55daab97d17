#include "app/options.h"

#ifndef KTX_DATA_FROM_BIN
#define KTX_DATA_FROM_BIN "../share/ktx5170"
#endif

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "link/com_port.h"

namespace ktx::app {

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool isComName(const std::string& upperName) {
    return upperName.size() == 4 && upperName.rfind("COM", 0) == 0 && upperName[3] >= '1' &&
           upperName[3] <= '4';
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions out;
    Options& o = out.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        auto needValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                out.error = "a opção " + arg + " precisa de um valor";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (!hasValue) return true;
            out.error = "a opção " + arg + " não aceita valor";
            return false;
        };

        if (arg == "--help" || arg == "-h") {
            if (!noValue()) return out;
            o.showHelp = true;
        } else if (arg == "--version") {
            if (!noValue()) return out;
            o.showVersion = true;
        } else if (arg == "--no-splash") {
            if (!noValue()) return out;
            o.noSplash = true;
        } else if (arg == "--virtual-kit") {
            if (!noValue()) return out;
            o.port = link::kVirtualKitPort;
            o.portGiven = true;
        } else if (arg == "--port") {
            if (!needValue()) return out;
            const std::string port = link::portArgument(value);
            if (port.empty()) {
                out.error = "porta desconhecida: " + value +
                            " (use COM1 a COM4, virtual ou o caminho do dispositivo, como "
                            "/dev/ttyUSB0)";
                return out;
            }
            o.port = port;
            o.portGiven = true;
        } else if (arg == "--map") {
            if (!needValue()) return out;
            const auto eq = value.find('=');
            const std::string name = upper(value.substr(0, eq));
            if (eq == std::string::npos || !isComName(name) || !o.portMap.parse(value)) {
                out.error = "mapeamento inválido: " + value + " (use COMn=DISPOSITIVO, n de 1 a 4)";
                return out;
            }
        } else if (arg == "--asm51") {
            if (!needValue()) return out;
            o.asm51 = value;
        } else if (arg == "--mod51") {
            if (!needValue()) return out;
            o.mod51 = value;
        } else if (arg == "--screenshot") {
            if (!needValue()) return out;
            o.screenshot = value;
        } else if (arg.empty() || arg[0] != '-') {
            if (!o.sourceFile.empty()) {
                out.error = "mais de um arquivo: " + o.sourceFile + " e " + args[i] +
                            " (o editor abre um arquivo)";
                return out;
            }
            if (arg.empty()) {
                out.error = "nome de arquivo vazio";
                return out;
            }
            o.sourceFile = arg;
        } else {
            out.error = "opção desconhecida: " + args[i];
            return out;
        }
    }
    return out;
}

std::string optionsHelp(const std::string& programName) {
    return "Uso: " + programName +
           " [opções] [ARQUIVO]\n"
           "Programa de apoio do kit de treinamento 8051 KTX-5170 (Veltrona).\n"
           "\n"
           "ARQUIVO, um programa fonte (.asm, .a51, .inc), abre no editor ao iniciar.\n"
           "\n"
           "Opções:\n"
           "  --help               mostra esta ajuda e termina\n"
           "  --version            mostra a versão e termina\n"
           "  --port NOME          porta serial ao iniciar: COM1, COM2, COM3, COM4, o\n"
           "                       caminho de um dispositivo (/dev/ttyUSB0), ou virtual\n"
           "                       (\"Kit Virtual\"); padrão: a porta escolhida da última\n"
           "                       vez em \"Configurar Serial\" (COM1 no início)\n"
           "  --virtual-kit        o mesmo que --port virtual\n"
           "  --map COMn=DISPOSITIVO\n"
           "                       dispositivo por trás de uma porta COM (pode repetir);\n"
           "                       padrão no Linux: COM1..COM4 = /dev/ttyS0../dev/ttyS3,\n"
           "                       por exemplo --map COM1=/dev/ttyUSB0; vale só para esta\n"
           "                       execução (a escolha de \"Configurar Serial\" é lembrada)\n"
           "  --asm51 ARQUIVO      o montador (assembler) que o editor usa; padrão: o asm51\n"
           "                       instalado com o programa\n"
           "  --mod51 ARQUIVO      o arquivo mod51 do montador; padrão: o instalado\n"
           "  --no-splash          inicia sem a janela de apresentação\n"
           "  --screenshot ARQUIVO (desenvolvimento) grava uma imagem da janela\n"
           "                       principal em ARQUIVO (PNG) e termina\n";
}

std::string versionLine(const std::string& programName) {
    return programName + " (KTX-5170) " KTX_VERSION "\n";
}

}  // namespace ktx::app

namespace ktx::app {

namespace {
std::string firstExisting(const std::vector<std::filesystem::path>& candidates) {
    std::error_code ec;
    for (const auto& p : candidates)
        if (!p.empty() && std::filesystem::is_regular_file(p, ec)) return p.string();
    return candidates.empty() ? std::string() : candidates.front().string();
}
}  // namespace

std::string installedDataDir(const std::string& programDir) {
    return (std::filesystem::path(programDir) / KTX_DATA_FROM_BIN).lexically_normal().string();
}

std::string programDirectory(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(fs::path(argv0 ? argv0 : ""), ec);
    return exe.parent_path().string();
}

std::vector<std::string> helpSearchDirs(const std::string& programDir,
                                        const std::string& currentDir) {
    return {programDir, installedDataDir(programDir), currentDir};
}

std::string filesHelp(const AssemblerFiles& assembler, const std::string& helpFile) {
    std::error_code ec;
    auto line = [&](const char* what, const std::string& path) {
        std::string out = "  ";
        out += what;
        out += path.empty() ? std::string("(não encontrado)")
                            : std::filesystem::path(path).lexically_normal().string();
        if (!path.empty() && !std::filesystem::is_regular_file(path, ec))
            out += "  (não encontrado)";
        return out + "\n";
    };
    return "\nArquivos usados:\n" + line("montador  ", assembler.asm51) +
           line("mod51     ", assembler.mod51) + line("ajuda     ", helpFile);
}

std::string findExamples(const std::string& programDir, const std::string& dataDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::path& dir :
         {fs::path(dataDir) / "exemplos", fs::path(programDir) / ".." / "examples"})
        if (fs::is_directory(dir, ec)) return dir.lexically_normal().string();
    return {};
}

AssemblerFiles findAssembler(const Options& options, const std::string& programDir,
                             const std::string& dataDir) {
    namespace fs = std::filesystem;
    const fs::path program(programDir);
    AssemblerFiles files;
    // An option names the file outright; otherwise the assembler installed
    // with the program, then the one of the build tree beside it.
    files.asm51 = options.asm51.empty()
                      ? firstExisting({program / "asm51", program / ".." / "asm51" / "asm51",
                                       fs::path(dataDir) / "asm51"})
                      : options.asm51;
    files.mod51 = options.mod51.empty()
                      ? firstExisting({program / "mod51", program / ".." / "asm51" / "mod51",
                                       fs::path(dataDir) / "mod51"})
                      : options.mod51;
    return files;
}

}  // namespace ktx::app
