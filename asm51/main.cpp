// asm51 SOURCE: assembles an 8051 source written in ASM51 syntax. Writes
// SOURCE's name with ".lst" (the listing) and, when there are no errors,
// with ".hex" (Intel HEX; -o names it), in the case of SOURCE's name. Each
// error and warning goes to stderr as "FILE:LINE: erro: text", the summary
// after them. Exit status 0 clean, 1 errors, 2 no source.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "asm51/asm51.h"
#include "asm51/messages.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace {

#if defined(__unix__) || defined(__APPLE__)
// Sources are mapped into memory; one cut short by another program while it
// is read ends the run with a message instead of a crash.
void onBusError(int) {
    std::string_view text = ktx::asm51::messageText(ktx::asm51::Msg::CliSourceChanged);
    (void)!write(2, text.data(), text.size());
    _exit(2);
}
#endif

// The usage text: on stdout when asked for, on stderr after a wrong call.
void usage(std::FILE* to = stderr) {
    std::string_view text = ktx::asm51::messageText(ktx::asm51::Msg::CliUsage);
    std::fwrite(text.data(), 1, text.size(), to);
}

// The program's own path, for finding mod51 beside it.
std::string programPath(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    return argv0 ? argv0 : "asm51";
}

}  // namespace

int main(int argc, char** argv) {
    // The system's reasons for a file that cannot be written in the user's
    // language; numbers and the rest stay as they are.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    ktx::asm51::Options options;
    std::string source;
    std::string mod51;
    std::string hexPath;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--mod51" || arg == "-m") && i + 1 < argc) {
            mod51 = argv[++i];
        } else if (arg.rfind("--mod51=", 0) == 0) {
            mod51 = arg.substr(8);
        } else if ((arg == "-o" || arg == "--output") && i + 1 < argc) {
            hexPath = argv[++i];
        } else if (arg.rfind("--output=", 0) == 0) {
            hexPath = arg.substr(9);
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--version") {
            // The package's version; the listing's banner keeps the ASM51
            // dialect's "VERSION 1.2h", which the editor looks for.
            std::puts("asm51 (KTX-5170) " KTX_VERSION);
            std::puts(std::string(ktx::asm51::messageText(ktx::asm51::Msg::CliVersion)).c_str());
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            usage();
            return ktx::asm51::kExitNoSource;
        } else if (source.empty()) {
            source = arg;
        } else {
            usage();
            return ktx::asm51::kExitNoSource;
        }
    }
    if (source.empty()) {
        usage();
        return ktx::asm51::kExitNoSource;
    }
#if defined(__unix__) || defined(__APPLE__)
    struct sigaction bus {};
    bus.sa_handler = onBusError;
    sigaction(SIGBUS, &bus, nullptr);
    options.mapFiles = true;
#endif
    options.mod51Path = mod51.empty() ? ktx::asm51::defaultMod51Path(programPath(argv[0])) : mod51;
    std::string summary;
    std::vector<ktx::asm51::Diagnostic> diagnostics;
    int status = ktx::asm51::assembleToFiles(source, options, &summary, hexPath, &diagnostics);
    for (const auto& d : diagnostics)
        std::fprintf(stderr, "%s\n", ktx::asm51::diagnosticLine(d).c_str());
    std::fflush(stderr);
    std::fprintf(status == ktx::asm51::kExitClean ? stdout : stderr, "%s\n", summary.c_str());
    return status;
}
