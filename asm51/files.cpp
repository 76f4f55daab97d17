// Disk access: reading sources, naming and writing the output files.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "asm51/asm51.h"
#include "asm51/assembler.h"
#include "asm51/messages.h"
#include "fileio/safe_file.h"

namespace ktx::asm51 {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readExact(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    uintmax_t size = fs::file_size(path, ec);
    if (!ec && size < (uintmax_t(1) << 31)) {
        // Straight into the string; a file that grew meanwhile is read on below.
        text.resize(static_cast<size_t>(size));
        text.resize(std::fread(text.data(), 1, text.size(), f));
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// How the assembler's files are put in place. The old file is removed
// before the new one takes its name: a rename over it would make the file
// system write the new data out at once (ext4 does, to keep the replaced
// file safe), which costs a small assembly a third of its time; for the same
// reason nothing is synced. Both files are made again from the source at
// any time. A reader sees no file for a moment, never half of one, and two
// assemblies of one source at once each write a temporary file of their own.
constexpr fileio::WriteOptions kOutputWrite{.sync = false, .removeBeforeRename = true};

}  // namespace

std::optional<std::string> readDiskFile(const std::string& path) {
    fs::path p(path);
    if (auto text = readExact(p)) return text;
    // Sources written on DOS name their folders and files in any case
    // ($INCLUDE(INC\DEFS.INC) for inc/defs.inc): each part of the path that
    // is not there as written is looked for ignoring case.
    std::error_code ec;
    fs::path found = p.root_path();
    for (const fs::path& part : p.relative_path()) {
        fs::path next = found / part;
        if (part == "." || part == ".." || fs::exists(next, ec)) {
            found = next;
            continue;
        }
        std::string wanted = part.string(), match;
        fs::path dir = found.empty() ? fs::path(".") : found;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            // Of several spellings, always the same one.
            if (sameIgnoringCase(name, wanted) && (match.empty() || name < match)) match = name;
        }
        if (match.empty()) return std::nullopt;
        found /= match;
    }
    return readExact(found);
}

OutputPaths outputPaths(const std::string& sourcePath, const std::string& hexPath) {
    fs::path p(sourcePath);
    const std::string ext = p.extension().string();
    const std::string letters = ext.size() > 1 ? ext : p.filename().string();
    const bool lower = std::any_of(letters.begin(), letters.end(),
                                   [](unsigned char c) { return std::islower(c); });
    fs::path lst = p, hex = p;
    lst.replace_extension(lower ? ".lst" : ".LST");
    hex.replace_extension(lower ? ".hex" : ".HEX");
    return {lst.string(), hexPath.empty() ? hex.string() : hexPath};
}

std::string diagnosticLine(const Diagnostic& d) {
    return d.file + ":" + std::to_string(d.line) + (d.error ? ": erro: " : ": aviso: ") +
           d.message;
}

std::string defaultMod51Path(const std::string& programPath) {
    fs::path dir = fs::path(programPath).parent_path();
    std::error_code ec;
    for (const fs::path& candidate : {dir / "mod51", dir / ".." / "share" / "ktx5170" / "mod51"}) {
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return (dir / "mod51").string();
}

int assembleToFiles(const std::string& sourcePath, const Options& options, std::string* summary,
                    const std::string& hexPath, std::vector<Diagnostic>* diagnostics) {
    auto say = [&](std::string text) {
        if (summary) *summary = std::move(text);
    };
    OutputPaths out = outputPaths(sourcePath, hexPath);
    std::error_code ec;
    for (const std::string& target : {out.listing, out.hex}) {
        if (fs::equivalent(sourcePath, target, ec)) {
            say(message(Msg::CliSourceIsOutput, {sourcePath}));
            return kExitNoSource;
        }
    }
    // The listing is written while it is made, under a temporary name.
    fileio::SafeFile listing(out.listing, kOutputWrite);
    auto cannotWrite = [&](const std::string& file, const fileio::WriteError& e) {
        say(message(Msg::CliCannotWrite, {file, e.reason}));
        return kExitNoSource;
    };
    if (listing.error()) return cannotWrite(out.listing, listing.error());
    detail::Assembler assembler(options);
    Result r = assembler.run(sourcePath, listing.stream());
    if (!r.sourceRead) {
        listing.discard();
        say(message(Msg::CliCannotRead, {sourcePath}));
        return kExitNoSource;
    }
    if (diagnostics) *diagnostics = r.diagnostics;
    if (assembler.listingWriteFailed()) {
        const fileio::WriteError e = listing.error();  // the failed write's reason
        listing.discard();
        return cannotWrite(out.listing, e ? e : fileio::WriteError{EIO, fileio::systemReason(EIO)});
    }
    if (r.errorCount == 0) {
        if (const fileio::WriteError e = fileio::writeFile(out.hex, r.hex, kOutputWrite)) {
            listing.discard();
            return cannotWrite(out.hex, e);
        }
    } else {
        fs::remove(out.hex, ec);  // never leave an older program beside a failed listing
    }
    if (const fileio::WriteError e = listing.commit()) return cannotWrite(out.listing, e);
    std::string text = "asm51: " + sourcePath + ": " +
                       message(r.errorCount == 1 ? Msg::CliErrorsOne : Msg::CliErrorsMany,
                               {std::to_string(r.errorCount)});
    if (r.warningCount)
        text += ", " + message(r.warningCount == 1 ? Msg::CliWarningsOne : Msg::CliWarningsMany,
                               {std::to_string(r.warningCount)});
    text += message(Msg::CliListing, {out.listing});
    if (r.errorCount == 0) text += message(Msg::CliHex, {out.hex});
    say(std::move(text));
    return r.errorCount == 0 ? kExitClean : kExitErrors;
}

}  // namespace ktx::asm51
