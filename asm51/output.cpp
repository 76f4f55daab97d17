// Listing, symbol table, code image and Intel HEX.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asm51/assembler.h"
#include "fileio/text_encoding.h"
#include "transfer/hex.h"

namespace ktx::asm51 {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void putHex2(std::string& out, uint32_t v) {
    out.push_back(kHex[(v >> 4) & 15]);
    out.push_back(kHex[v & 15]);
}

void putHex4(std::string& out, uint32_t v) {
    putHex2(out, v >> 8);
    putHex2(out, v);
}

}  // namespace

std::string closingBanner(int errorCount) {
    return "VERSION 1.2h ASSEMBLY COMPLETE, " + std::to_string(errorCount) + " ERRORS FOUND";
}

std::string intelHex(const std::vector<CodeBlock>& code) {
    std::string out;
    for (const CodeBlock& b : code) hex::appendDataRecords(out, b.address, b.bytes, 16, "\n");
    out += ":00000001FF\n";
    return out;
}

Result assemble(const std::string& sourcePath, const Options& options) {
    detail::Assembler assembler(options);
    return assembler.run(sourcePath);
}

namespace detail {

namespace {

const char* typeName(SymType t) {
    switch (t) {
        case SymType::Number:
            return "NUMBER";
        case SymType::Code:
            return "CODE";
        case SymType::Data:
            return "DATA";
        case SymType::IData:
            return "IDATA";
        case SymType::XData:
            return "XDATA";
        case SymType::Bit:
            return "BIT";
        case SymType::Register:
            return "REG";
        default:
            return "UNDEF";
    }
}

// Makes a message safe for the lines after the banner, which a reader of the
// listing cuts at a form feed or at the text "ACC.".
std::string sanitized(std::string text) {
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    for (size_t at = text.find("ACC."); at != std::string::npos; at = text.find("ACC.", at + 5))
        text.insert(at + 3, " ");
    return text;
}

// Whether `text` has a byte past ASCII. Every line without a tab is asked,
// so eight bytes are looked at together.
bool hasHighByte(std::string_view text) {
    constexpr uint64_t kHighBits = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & kHighBits) return true;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return true;
    return false;
}

// Appends a source line with its tabs expanded to stops every eight
// columns, counted from the start of the source column, so that the
// listing keeps the layout the author saw. A UTF-8 character is one
// column, whatever its bytes. Returns whether the line has a byte past
// ASCII: only then may it be other than UTF-8, and its columns wrong.
bool appendExpanded(std::string& out, std::string_view text) {
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos) {
        out.append(text);
        return hasHighByte(text);
    }
    static constexpr char kBlanks[] = "        ";
    bool high = false;
    size_t column = 0, start = 0;
    for (;;) {
        std::string_view piece = text.substr(start, tab - start);
        out.append(piece);
        size_t width = piece.size();
        for (char c : piece) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) continue;
            high = true;
            // A UTF-8 character's continuation bytes take no column.
            if ((u & 0xC0) == 0x80) --width;
        }
        column += width;
        if (tab == std::string_view::npos) return high;
        size_t blanks = 8 - column % 8;
        out.append(kBlanks, blanks);
        column += blanks;
        start = tab + 1;
        tab = text.find('\t', start);
    }
}

// Whether the listing's LOC column shows the line's address.
bool showsAddress(const Stmt& s) {
    switch (s.kind) {
        case Kind::Instr:
        case Kind::Jump:
        case Kind::Call:
        case Kind::Db:
        case Kind::Dw:
        case Kind::Ds:
        case Kind::Dbit:
        case Kind::Org:
        case Kind::Seg:
            return true;
        default:
            return s.sym >= 0 && !definesName(s.kind);
    }
}

// A number in decimal.
void appendDecimal(std::string& out, uint32_t v) {
    char digits[12];
    char* p = digits + sizeof digits;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    out.append(p, static_cast<size_t>(digits + sizeof digits - p));
}

// The LINE column: the number right-aligned in five places, the include
// level ("=1") or two blanks, and the blank before the source text.
void putLineNumber(std::string& out, uint32_t line, uint8_t depth) {
    char number[12];
    char* end = number + sizeof number;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line && p > number);
    while (end - p < 5) *--p = ' ';
    out.append(p, static_cast<size_t>(end - p));
    if (depth > 0) {
        out.push_back('=');
        out.push_back(static_cast<char>('0' + std::min<int>(depth, 9)));
    } else {
        out += "  ";
    }
    out.push_back(' ');
}

}  // namespace

void Assembler::buildImage(Result& r) {
    std::vector<uint64_t> usedBits(0x10000 / 64, 0);
    auto used = [&](uint32_t a) { return (usedBits[a >> 6] >> (a & 63)) & 1; };
    std::vector<uint8_t> image(0x10000, 0);
    uint32_t codeAt = 0;
    for (uint32_t i = 0; i < stmts_.size(); ++i) {
        const Stmt& s = stmts_[i];
        const uint32_t codeBegin = codeAt;
        codeAt += s.codeLen;
        if (s.codeLen == 0 || s.seg != SymType::Code) continue;
        bool reported = false;
        for (uint32_t k = 0; k < s.codeLen; ++k) {
            uint32_t a = s.addr + k;
            if (a > 0xFFFF) break;
            if (used(a)) {
                if (!reported) {
                    // Which earlier line placed code here.
                    uint32_t other = 0;
                    for (uint32_t j = 0; j < i; ++j) {
                        const Stmt& o = stmts_[j];
                        if (o.codeLen && o.seg == SymType::Code && o.addr <= a &&
                            a < o.addr + o.codeLen)
                            other = j;
                    }
                    cur_ = i;
                    error(message(Msg::CodeOverlap, {where(stmts_[other]), hexWord(a)}));
                    reported = true;
                }
                continue;
            }
            usedBits[a >> 6] |= uint64_t(1) << (a & 63);
            image[a] = code_[codeBegin + k];
        }
    }
    for (uint32_t a = 0; a < 0x10000;) {
        if (!used(a)) {
            ++a;
            continue;
        }
        CodeBlock b;
        b.address = static_cast<uint16_t>(a);
        uint32_t end = a;
        while (end < 0x10000 && used(end)) ++end;
        b.bytes.assign(image.begin() + a, image.begin() + end);
        a = end;
        r.code.push_back(std::move(b));
    }
}

void Assembler::finish(Result& r, std::FILE* listingFile) {
    quiet_ = false;
    buildImage(r);
    std::vector<StmtDiag> all;
    all.reserve(parseDiags_.size() + passDiags_.size());
    for (StmtDiag& d : parseDiags_) all.push_back(std::move(d));
    for (StmtDiag& d : passDiags_) all.push_back(std::move(d));
    std::stable_sort(all.begin(), all.end(),
                     [](const StmtDiag& a, const StmtDiag& b) { return a.stmt < b.stmt; });
    for (StmtDiag& d : all) {
        // A message that quotes a line written on Windows says it in UTF-8,
        // in the listing and on stderr alike.
        if (hasHighByte(d.message)) d.message = fileio::mixedAsUtf8(d.message);
        const Stmt& s = stmts_[d.stmt];
        (d.error ? r.errorCount : r.warningCount)++;
        r.diagnostics.push_back(
            {d.error, files_[s.file]->name, static_cast<int>(s.line), d.message});
    }
    writeListing(all, r.errorCount, r.listing, listingFile);
    if (r.errorCount == 0) r.hex = intelHex(r.code);
}

void Assembler::flushListing(std::string& out, std::FILE* file) {
    if (!file || out.empty()) return;
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) listingWriteFailed_ = true;
    out.clear();
}

void Assembler::writeListing(const std::vector<StmtDiag>& diags, int errors, std::string& out,
                             std::FILE* file) {
    constexpr size_t kChunk = 1 << 16;
    if (file) {
        out.reserve(kChunk + 4096);
    } else {
        // Tabs widen the text by about half.
        size_t textBytes = 0;
        for (const auto& f : files_) textBytes += f->text.size();
        out.reserve(textBytes * 3 / 2 + stmts_.size() * 32 + code_.size() * 3 +
                    symbols_.size() * 64 + 4096);
        prefault(out.data() + out.size(), out.capacity() - out.size());
    }
    // A source line that quotes the closing banner would be taken for it by
    // whoever reads the verdict from the listing: such lines get a blank
    // before the comma.
    static constexpr std::string_view kBannerText = "VERSION 1.2h ASSEMBLY COMPLETE, ";
    bool guard = false;
    for (const auto& f : files_)
        guard = guard || f->text.find(kBannerText) != std::string_view::npos;
    auto appendGuarded = [&](std::string_view text) {
        size_t at = guard ? text.find(kBannerText) : std::string_view::npos;
        if (at == std::string_view::npos) return appendExpanded(out, text);
        std::string copy(text);
        for (; at != std::string::npos; at = copy.find(kBannerText, at))
            copy.insert(at + kBannerText.size() - 2, " ");
        return appendExpanded(out, copy);
    };
    // The listing is UTF-8 throughout: a source line that is not UTF-8 was
    // written on Windows and is listed again read as Windows-1252 (the bytes
    // assembled from it stay as they are).
    std::string decoded;
    auto appendSource = [&](std::string_view text) {
        const size_t mark = out.size();
        if (!appendGuarded(text) || fileio::isValidUtf8(text)) return;
        out.resize(mark);
        decoded = fileio::windows1252ToUtf8(text);
        appendGuarded(decoded);
    };
    out += "KTX-5170 ASM51    8051 CROSS ASSEMBLER    VERSION 1.2h\n";
    out += "SOURCE FILE: " + fileio::lineAsUtf8(files_[0]->name) + "\n\n";
    out += "LOC  OBJ       LINE   SOURCE\n\n";
    size_t d = 0;
    uint32_t codeAt = 0;
    for (uint32_t i = 0; i < stmts_.size(); ++i) {
        const Stmt& s = stmts_[i];
        const uint32_t codeBegin = codeAt;
        codeAt += s.codeLen;
        bool hasDiag = d < diags.size() && diags[d].stmt == i;
        if (s.listed && s.leading > 0) {
            // The comment and blank lines before the statement.
            // They end where the statement's line starts: step back over them.
            std::string_view all = files_[s.file]->text;
            const uint32_t first = all.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
            uint32_t begin = s.textBegin;
            for (uint32_t k = 0; k < s.leading && begin > first; ++k) {
                --begin;  // onto the line end of the line before
                while (begin > first && all[begin - 1] != '\n') --begin;
            }
            for (uint32_t k = 0; k < s.leading; ++k) {
                std::string_view text = lineAt(s.file, begin);
                out.append(14, ' ');
                putLineNumber(out, s.line - s.leading + k, s.depth);
                appendSource(text);
                out.push_back('\n');
                begin = static_cast<uint32_t>(text.data() - all.data() + text.size());
                while (begin < all.size() && all[begin] != '\n') ++begin;
                ++begin;
            }
        }
        if (!s.sentinel && (s.listed || hasDiag)) {
            // LOC
            if (s.showValue && s.value > 0xFFFF) {
                // A value past 16 bits takes eight digits, over the empty OBJ column.
                putHex4(out, s.value >> 16);
                putHex4(out, s.value);
                out.append(6, ' ');
            } else {
                if (s.showValue)
                    putHex4(out, s.value);
                else if (showsAddress(s))
                    putHex4(out, s.addr);
                else
                    out += "    ";
                out.push_back(' ');
                // OBJ: at most four bytes on the source row.
                uint32_t shown = std::min<uint32_t>(s.codeLen, 4);
                for (uint32_t k = 0; k < shown; ++k) putHex2(out, code_[codeBegin + k]);
                out.append(9 - shown * 2, ' ');
            }
            putLineNumber(out, s.line, s.depth);
            appendSource(textOf(s));
            out.push_back('\n');
            for (uint32_t k = 4; k < s.codeLen; k += 4) {
                putHex4(out, s.addr + k);
                out.push_back(' ');
                uint32_t end = std::min<uint32_t>(s.codeLen, k + 4);
                for (uint32_t j = k; j < end; ++j) putHex2(out, code_[codeBegin + j]);
                out.push_back('\n');
            }
        }
        for (; d < diags.size() && diags[d].stmt == i; ++d) {
            out += messageText(diags[d].error ? Msg::ListErrorMark : Msg::ListWarningMark);
            out += diags[d].message;
            out.push_back('\n');
        }
        if (out.size() >= kChunk) flushListing(out, file);
    }
    out.push_back('\n');
    out += closingBanner(errors);
    out.push_back('\n');
    for (int pass = 0; pass < 2; ++pass) {
        for (const StmtDiag& diag : diags) {
            if (diag.error != (pass == 0)) continue;
            const Stmt& s = stmts_[diag.stmt];
            std::string line(messageText(diag.error ? Msg::ListErrorLine : Msg::ListWarningLine));
            line += std::to_string(s.line);
            if (s.file != 0) {
                line += messageText(Msg::ListOfFile);
                line += fileio::lineAsUtf8(files_[s.file]->name);
            }
            line += ": " + diag.message;
            out += sanitized(std::move(line));
            out.push_back('\n');
        }
    }
    out.push_back('\n');
    writeSymbolTable(out, file);
    flushListing(out, file);
}

void Assembler::writeSymbolTable(std::string& out, std::FILE* file) {
    // In the order of the names: sorted on their first eight characters,
    // packed into a number, then on the whole names where those agree.
    struct Entry {
        uint64_t head;
        const Symbol* symbol;
    };
    std::vector<Entry> order;
    order.reserve(symbols_.size());
    for (const Symbol& y : symbols_) {
        if (!y.referenced || y.bankRegister >= 0) continue;
        std::string_view name = nameOf(y);
        uint64_t head = 0;
        for (size_t k = 0; k < 8; ++k)
            head = (head << 8) | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0);
        order.push_back({head, &y});
    }
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.head != b.head) return a.head < b.head;
        return nameOf(*a.symbol) < nameOf(*b.symbol);
    });
    std::vector<const Symbol*> shown;
    shown.reserve(order.size());
    for (const Entry& e : order) shown.push_back(e.symbol);
    // The page opens with a form feed followed by "RAM": whoever cuts the
    // banner and the errors out of the listing stops here.
    out += "\fRAM, ROM, BIT AND NUMBER SYMBOLS\n\n";
    out += "NAME                              TYPE    VALUE   DEFINED\n\n";
    for (const Symbol* y : shown) {
        // The name, a blank, then dots at the even columns up to 30 and
        // blanks up to column 34.
        static const std::string kLeader = [] {
            std::string s(34, ' ');
            for (size_t c = 2; c < 32; c += 2) s[c] = '.';
            return s;
        }();
        std::string_view name = nameOf(*y);
        out += name;
        out.push_back(' ');
        if (name.size() + 1 < 34) out.append(kLeader, name.size() + 1, 34 - name.size() - 1);
        std::string_view type = typeName(y->definedPass ? y->type : SymType::Undefined);
        out += type;
        out.append(8 - type.size(), ' ');
        if (y->definedPass) {
            if (y->type == SymType::Register) {
                std::string reg = registerText(static_cast<int>(y->value));
                out += reg;
                out.append(8 - reg.size(), ' ');
            } else {
                if (y->value > 0xFFFF) putHex4(out, y->value >> 16);
                putHex4(out, y->value);
                out += "H   ";
            }
            if (y->fromMod51) {
                out += "mod51";
            } else {
                const Stmt& s = stmts_[y->stmt];
                out += messageText(Msg::ListDefinedInLine);
                appendDecimal(out, s.line);
                if (s.file != 0) {
                    out += messageText(Msg::ListOfFile);
                    out += fileio::lineAsUtf8(files_[s.file]->name);
                }
            }
            if (y->isSet) out += " (SET)";
        } else {
            out += "----    ";
            out += messageText(y->failedDefinition ? Msg::ListFailedDefinition
                                                   : Msg::ListNeverDefined);
        }
        out.push_back('\n');
        if (out.size() >= (1 << 16)) flushListing(out, file);
    }
    if (shown.empty()) {
        out += messageText(Msg::ListNoSymbols);
        out.push_back('\n');
    }
}

}  // namespace detail

}  // namespace ktx::asm51
