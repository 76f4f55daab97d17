// Disk access: reading sources, naming and writing the output files.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "asm51/asm51.h"
#include "asm51/assembler.h"
#include "asm51/messages.h"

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

// A temporary file beside `target`, under a name no other run uses (two
// assemblies of one source at once must not write into each other's file).
std::FILE* createTemporary(const fs::path& target, fs::path& tmp) {
    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".%08x%08x.tmp", random(), random());
        tmp = target;
        tmp += suffix;
        // "x": created here, never an existing file taken over.
        if (std::FILE* f = std::fopen(tmp.c_str(), "wbx")) return f;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Gives the finished temporary file `tmp` the name `target`. An older file
// of that name is removed first: a rename over it would make the file
// system write the new data out at once (ext4 does, to keep the replaced
// file safe), which costs a small assembly a third of its time. A reader
// sees no file for a moment, never half of one.
std::error_code moveInto(const fs::path& tmp, const fs::path& target) {
    std::error_code ec;
    fs::remove(target, ec);
    ec.clear();
    fs::rename(tmp, target, ec);
    return ec;
}

// Writes `text` to `path` through a temporary file, so that a reader never
// sees half a file.
bool writeWhole(const fs::path& path, const std::string& text) {
    fs::path tmp;
    std::FILE* f = createTemporary(path, tmp);
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0) ok = false;
    std::error_code ec;
    if (ok) ec = moveInto(tmp, path);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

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

OutputPaths outputPaths(const std::string& sourcePath) {
    fs::path p(sourcePath);
    fs::path lst = p, hex = p;
    lst.replace_extension(".lst");
    hex.replace_extension(".HEX");
    return {lst.string(), hex.string()};
}

std::string defaultMod51Path(const std::string& programPath) {
    fs::path dir = fs::path(programPath).parent_path();
    std::error_code ec;
    for (const fs::path& candidate : {dir / "mod51", dir / ".." / "share" / "ktx5170" / "mod51"}) {
        if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal().string();
    }
    return (dir / "mod51").string();
}

int assembleToFiles(const std::string& sourcePath, const Options& options, std::string* summary) {
    auto say = [&](std::string text) {
        if (summary) *summary = std::move(text);
    };
    OutputPaths out = outputPaths(sourcePath);
    std::error_code ec;
    for (const std::string& target : {out.listing, out.hex}) {
        if (fs::equivalent(sourcePath, target, ec)) {
            say(message(Msg::CliSourceIsOutput, {sourcePath}));
            return kExitNoSource;
        }
    }
    // The listing is written while it is made, under a temporary name.
    fs::path tmp;
    std::FILE* listing = createTemporary(out.listing, tmp);
    if (!listing) {
        say(message(Msg::CliCannotWrite, {out.listing}));
        return kExitNoSource;
    }
    detail::Assembler assembler(options);
    Result r = assembler.run(sourcePath, listing);
    bool writeFailed = assembler.listingWriteFailed();
    if (std::fclose(listing) != 0) writeFailed = true;
    if (!r.sourceRead || writeFailed) {
        fs::remove(tmp, ec);
        say(!r.sourceRead ? message(Msg::CliCannotRead, {sourcePath})
                          : message(Msg::CliCannotWrite, {out.listing}));
        return kExitNoSource;
    }
    if (r.errorCount == 0) {
        if (!writeWhole(out.hex, r.hex)) {
            fs::remove(tmp, ec);
            say(message(Msg::CliCannotWrite, {out.hex}));
            return kExitNoSource;
        }
    } else {
        fs::remove(out.hex, ec);  // never leave an older program beside a failed listing
    }
    ec = moveInto(tmp, out.listing);
    if (ec) {
        fs::remove(tmp, ec);
        say(message(Msg::CliCannotWrite, {out.listing}));
        return kExitNoSource;
    }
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
