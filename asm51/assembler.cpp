// The assembly as a whole: reading the files, splitting them into
// statements (the parsing itself is in directives, controls, encoding and
// expressions), the passes until every address settles, and the order of
// the work from source to listing.
#include "asm51/assembler.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define KTX_ASM51_CAN_MAP 1
#ifndef MAP_POPULATE
#define MAP_POPULATE 0
#endif
#else
#define KTX_ASM51_CAN_MAP 0
#endif

namespace ktx::asm51::detail {

void prefault(const void* data, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kPage = 4096;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin + 16 * kPage)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {

constexpr int kMaxPasses = 24;
constexpr int kShrinkRounds = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Set-up and file loading

Assembler::Assembler(const Options& options) : options_(options) {
    slots_.assign(1024, Slot{0, -1});
    for (int i = 0; i < 8; ++i) {
        std::string name = "AR" + std::to_string(i);
        int32_t idx = symbolFor(name, nameHash(name), true);
        symbols_[idx].type = SymType::Data;
        symbols_[idx].bankRegister = static_cast<int8_t>(i);
    }
    toks_.reserve(64);
}

std::optional<std::string> Assembler::readWhole(const std::string& path) const {
    return options_.readFile ? options_.readFile(path) : readDiskFile(path);
}

SourceFile::~SourceFile() {
#if KTX_ASM51_CAN_MAP
    if (map) munmap(map, mapSize);
#endif
}

bool Assembler::loadFile(const std::string& path, const std::string& name, uint32_t& index) {
    auto f = std::make_unique<SourceFile>();
    f->path = path;
    f->name = name;
#if KTX_ASM51_CAN_MAP
    if (!options_.readFile && options_.mapFiles) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size_t size = static_cast<size_t>(st.st_size);
            void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (m != MAP_FAILED) {
                f->map = m;
                f->mapSize = size;
                f->text = std::string_view(static_cast<const char*>(m), size);
            }
        }
        if (fd >= 0) close(fd);
    }
#endif
    if (!f->map) {
        std::optional<std::string> text = readWhole(path);
        if (!text) return false;
        f->owned = std::move(*text);
        f->text = f->owned;
    }
    index = static_cast<uint32_t>(files_.size());
    files_.push_back(std::move(f));
    return true;
}

std::string_view Assembler::lineAt(uint32_t file, uint32_t begin) const {
    std::string_view rest = files_[file]->text.substr(begin);
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

void Assembler::parseError(uint32_t stmt, std::string message) {
    parseDiags_.push_back({stmt, true, std::move(message)});
}

void Assembler::parseWarning(uint32_t stmt, std::string message) {
    parseDiags_.push_back({stmt, false, std::move(message)});
}

namespace {

// Room for `extra` more elements, growing at least twofold so that many
// small include files cost no repeated copying.
template <typename T>
void reserveMore(std::vector<T>& v, size_t extra) {
    if (v.capacity() - v.size() >= extra) return;
    v.reserve(std::max(v.size() + extra, v.capacity() * 2));
    prefault(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

// Whether a line holds nothing but blanks and perhaps a comment.
bool isPlainLine(std::string_view text) {
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') continue;
        return c == ';';
    }
    return true;
}

}  // namespace

void Assembler::parseFile(uint32_t file, uint8_t depth, bool mod51) {
    std::string_view all = files_[file]->text;
    const char* base = all.data();
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);  // UTF-8 mark
    size_t lineCount = static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) + 2;
    // Room for what a typical program of this length makes, so that no
    // buffer is copied as it grows.
    reserveMore(stmts_, lineCount);
    reserveMore(nodes_, lineCount / 2);
    reserveMore(operands_, lineCount * 2);
    reserveMore(symbols_, lineCount / 2);
    reserveMore(items_, lineCount / 8);
    reserveMore(strings_, lineCount / 2);
    reserveMore(code_, lineCount * 2);
    if (names_.capacity() - names_.size() < lineCount * 4) {
        names_.reserve(names_.size() + lineCount * 4);
        prefault(names_.data() + names_.size(), names_.capacity() - names_.size());
    }
    size_t slots = slots_.size();
    while (slots < (symbols_.size() + lineCount / 4) * 2) slots *= 2;
    if (slots > slots_.size()) resizeSlots(slots);
    includeStack_.push_back(
        std::filesystem::path(files_[file]->path).lexically_normal().generic_string());
    uint32_t line = 0;
    size_t pos = 0;
    // Comment and blank lines, and the lines of branches not taken, ride on
    // the next statement of the same file.
    uint32_t pending = 0, lastPlainBegin = 0, lastPlainLine = 0;
    const size_t outerCondBase = condBase_;
    condBase_ = conds_.size();
    auto newStmt = [&](uint32_t begin, uint32_t number) {
        Stmt s;
        s.textBegin = begin;
        s.line = number;
        s.leading = static_cast<uint16_t>(pending);
        pending = 0;
        s.file = static_cast<uint16_t>(file);
        s.depth = depth;
        s.listed = listOn_ && !mod51;
        s.mod51 = mod51;
        stmts_.push_back(s);
        return static_cast<uint32_t>(stmts_.size() - 1);
    };
    while (pos < all.size() && !ended_) {
        size_t eol = all.find('\n', pos);
        if (eol == std::string_view::npos) eol = all.size();
        std::string_view text = all.substr(pos, eol - pos);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        uint32_t begin = static_cast<uint32_t>(text.data() - base);
        pos = eol + 1;
        ++line;
        if (!text.empty() && text[0] == '$' &&
            conditionalLine(text, [&] { return newStmt(begin, line); }))
            continue;
        if (skipping()) {
            if (!listSkipped_) {
                // $NOCOND: the line is left out; the plain lines before it
                // ride on the last of them.
                if (pending > 0) {
                    --pending;
                    newStmt(lastPlainBegin, lastPlainLine);
                }
                continue;
            }
            if (pending < 0xFFFF) {
                lastPlainBegin = begin;
                lastPlainLine = line;
                ++pending;
            } else {
                newStmt(begin, line);  // listed as it is, never parsed
            }
            continue;
        }
        if (isPlainLine(text) && pending < 0xFFFF) {
            lastPlainBegin = begin;
            lastPlainLine = line;
            ++pending;
            continue;
        }
        uint32_t idx = newStmt(begin, line);
        currentMod51_ = mod51;
        if (!text.empty() && text[0] == '$') {
            parseControls(idx, text, depth);
        } else {
            parseStatement(idx, text);
        }
        currentMod51_ = mod51;
    }
    if (pending > 0 && !ended_) {
        --pending;  // the last plain line carries the ones before it
        newStmt(lastPlainBegin, lastPlainLine);
    }
    closeConditionals();
    condBase_ = outerCondBase;
    if (file == 0) mainLines_ = line;
    includeStack_.pop_back();
}

void Assembler::setOperand(uint32_t stmt, const ExprRef& ex) {
    stmts_[stmt].first = static_cast<uint32_t>(operands_.size());
    stmts_[stmt].count = 1;
    operands_.push_back(ex);
}

void Assembler::error(std::string message) {
    if (!quiet_) passDiags_.push_back({cur_, true, std::move(message)});
}

void Assembler::advance(uint32_t bytes) {
    uint32_t limit = segmentLimit(seg_);
    uint32_t from = loc_[size_t(seg_)];
    uint32_t to = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(from) + bytes, 0x20000));
    if (to > limit && from <= limit && !(from == limit && bytes == 0)) {
        error(message(Msg::LinePastEnd, {segmentName(seg_)}));
    }
    loc_[size_t(seg_)] = to;
}

void Assembler::runPass(int pass) {
    pass_ = pass;
    quiet_ = pass == 1;
    changed_ = false;
    loc_.fill(0);
    seg_ = SymType::Code;
    bank_ = 0;
    code_.clear();
    passDiags_.clear();
    for (int32_t k : predefined_)
        if (symbols_[k].predefined) symbols_[k].definedPass = static_cast<uint16_t>(pass);
    for (uint32_t i = 0; i < stmts_.size(); ++i) {
        Stmt& s = stmts_[i];
        cur_ = i;
        s.seg = seg_;
        s.addr = loc_[size_t(seg_)];
        s.codeLen = 0;
        s.showValue = false;
        bool label = s.sym >= 0 && !definesName(s.kind);
        bool labelLater = s.kind == Kind::Org || s.kind == Kind::Seg;
        if (label && !labelLater) define(s.sym, seg_, s.addr, false);
        switch (s.kind) {
            case Kind::Instr:
                emitInstruction(s);
                break;
            case Kind::Jump:
            case Kind::Call:
                emitJump(s);
                break;
            case Kind::Db:
            case Kind::Dw:
                emitItems(s, s.kind == Kind::Dw);
                break;
            default:
                passDirective(s);
                break;
        }
        if (label && labelLater) define(s.sym, seg_, s.addr, false);
    }
}

bool Assembler::converge(int& pass) {
    for (int n = 1;; ++n) {
        runPass(++pass);
        if (pass >= 2 && !changed_) return true;
        if (n == kMaxPasses) {
            cur_ = static_cast<uint32_t>(stmts_.size() - 1);
            error(message(Msg::PassesUnsettled, {decimal(kMaxPasses)}));
            return false;
        }
    }
}

Result Assembler::run(const std::string& sourcePath, std::FILE* listingFile) {
    Result r;
    uint32_t main;
    std::string name = std::filesystem::path(sourcePath).filename().string();
    if (!loadFile(sourcePath, name, main)) return r;
    r.sourceRead = true;
    parseFile(main, 0, false);
    // The place after the last line carries a missing END.
    Stmt end;
    end.sentinel = true;
    end.line = mainLines_ == 0 ? 1 : mainLines_;
    if (ended_ && !stmts_.empty()) end.line = stmts_.back().line;
    end.file = ended_ && !stmts_.empty() ? stmts_.back().file : 0;
    stmts_.push_back(end);
    // As A51 does, a program without END is assembled to its last line, with a warning.
    if (!ended_)
        parseDiags_.push_back(
            {static_cast<uint32_t>(stmts_.size() - 1), false, message(Msg::EndMissing)});
    if (!mod51Written_ && !noMod51Written_) {
        // As ASM51 and A51 do, a program knows the 8051's names unless it
        // says otherwise; one warning tells so, at its first line.
        predefineNames();
        uint32_t first = 0;
        while (stmts_[first].file != 0 && !stmts_[first].sentinel) ++first;
        parseDiags_.push_back({first, false, message(Msg::Mod51Implicit)});
    }

    // Passes until no address moves; generic jumps only grow meanwhile.
    // Then jumps that grew while addresses were provisional and now fit in
    // two bytes are shrunk again, and the passes repeat; a few rounds at most.
    int pass = 0;
    bool settled = converge(pass);
    for (int round = 0; settled && round < kShrinkRounds; ++round) {
        bool shrunk = false;
        for (Stmt& s : stmts_) {
            if ((s.kind != Kind::Jump && s.kind != Kind::Call) || !s.jumpLong || !s.targetKnown)
                continue;
            uint32_t next = s.addr + 2;
            long dist = long(s.value) - long(next);
            bool fits = (s.value & 0xF800) == (next & 0xF800) ||
                        (s.kind == Kind::Jump && dist >= -128 && dist <= 127);
            if (fits) {
                s.jumpLong = false;
                shrunk = true;
            }
        }
        if (!shrunk) break;
        settled = converge(pass);
    }
    finish(r, listingFile);
    return r;
}

}  // namespace ktx::asm51::detail
