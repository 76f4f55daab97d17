// Reading an asm51 listing: the header, the lines, the closing banner and
// the symbol table, each checked against the shape asm51 writes.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "debuginfo/listing.h"

namespace ktx::debuginfo {

namespace {

constexpr std::string_view kHeaderTitle = "KTX-5170 ASM51";
constexpr std::string_view kSourceFile = "SOURCE FILE: ";
constexpr std::string_view kColumns = "LOC  OBJ       LINE   SOURCE";
constexpr std::string_view kBannerStart = "VERSION ";
constexpr std::string_view kBannerMiddle = " ASSEMBLY COMPLETE, ";
constexpr std::string_view kBannerEnd = " ERRORS FOUND";
constexpr std::string_view kSymbolsTitle = "\fRAM, ROM, BIT AND NUMBER SYMBOLS";
constexpr std::string_view kSymbolsColumns = "NAME";
constexpr std::string_view kErrorMark = "*** ERRO: ";
constexpr std::string_view kWarningMark = "*** AVISO: ";
constexpr std::string_view kNoSymbols = "(nenhum símbolo)";
constexpr std::string_view kDefinedIn = "linha ";
constexpr std::string_view kOfFile = " de ";
constexpr std::string_view kFromMod51 = "mod51";
constexpr std::string_view kNeverDefined = "nunca definido";
constexpr std::string_view kFailedDefinition = "definição com erro";
constexpr std::string_view kSetMark = " (SET)";

// Width of the LOC and OBJ columns, before the line number.
constexpr size_t kCodeColumns = 14;

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

bool allHex(std::string_view s) {
    for (char c : s)
        if (!isHexDigit(c)) return false;
    return !s.empty();
}

bool allBlank(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

uint32_t hexNumber(std::string_view s) {
    uint32_t v = 0;
    for (char c : s) v = v << 4 | uint32_t(hexValue(c));
    return v;
}

std::optional<int> decimal(std::string_view s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?';
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// The text's lines, without their line ends (LF or CR LF).
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

// What a line with bytes holds, from its source text: DB and DW (after a
// label, with or without its colon) are data, anything else an instruction.
LineKind kindOf(std::string_view text) {
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    auto word = [&]() -> std::string {
        skipBlanks();
        const size_t begin = at;
        if (at < text.size() && isNameStart(text[at]))
            while (at < text.size() && isNameChar(text[at])) ++at;
        return upper(text.substr(begin, at - begin));
    };
    auto isData = [](const std::string& w) { return w == "DB" || w == "DW"; };
    std::string first = word();
    skipBlanks();
    if (at < text.size() && text[at] == ':') {
        ++at;
        first = word();
    } else if (!isData(first) && isData(word())) {
        return LineKind::Data;
    }
    return isData(first) ? LineKind::Data : LineKind::Instruction;
}

// What went wrong, for the user.
std::string notAListing() {
    return "O arquivo não é uma listagem do asm51: falta o cabeçalho \"KTX-5170 ASM51\".";
}

std::string damaged(size_t lineIndex, std::string_view what) {
    return "A listagem do asm51 está danificada na linha " + std::to_string(lineIndex + 1) +
           " do arquivo: " + std::string(what) + ".";
}

std::string cutShort(std::string_view what) {
    return "A listagem do asm51 está incompleta: " + std::string(what) + ".";
}

}  // namespace

// Builds a ListingInfo from the lines of a listing; says what is wrong with
// them otherwise.
struct ListingBuilder {
    explicit ListingBuilder(std::string_view text) : lines(splitLines(text)) {}

    ListingRead run();

    bool header();
    bool body();
    bool statement(std::string_view l);
    bool continuation(std::string_view l);
    bool banner();
    bool symbolTable();
    bool symbolEntry(std::string_view l);
    void index();

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    std::vector<std::string_view> lines;
    size_t at = 0;  // the line being read
    std::string error;
    std::shared_ptr<ListingInfo> info = std::make_shared<ListingInfo>();
    SourceLine* last = nullptr;  // the statement the next messages and code belong to
    int mainLine = 0;            // the last line of the main file
};

ListingRead ListingBuilder::run() {
    if (!header() || !body() || !banner() || !symbolTable()) return {nullptr, error};
    index();
    return {std::move(info), {}};
}

bool ListingBuilder::header() {
    if (lines.empty()) return fail("O arquivo está vazio: não é uma listagem do asm51.");
    if (!startsWith(lines[0], kHeaderTitle)) return fail(notAListing());
    if (lines.size() < 5) return fail(cutShort("falta o cabeçalho das colunas"));
    if (!startsWith(lines[1], kSourceFile)) return fail(damaged(1, "falta \"SOURCE FILE:\""));
    info->sourceFile_ = std::string(lines[1].substr(kSourceFile.size()));
    if (!lines[2].empty() || lines[3] != kColumns || !lines[4].empty())
        return fail(damaged(3, "falta o cabeçalho das colunas LOC OBJ LINE SOURCE"));
    at = 5;
    return true;
}

bool ListingBuilder::body() {
    for (; at < lines.size(); ++at) {
        const std::string_view l = lines[at];
        if (l.empty()) {
            ++at;
            return true;  // the closing banner follows
        }
        if (startsWith(l, "*** ")) {
            if (startsWith(l, kErrorMark)) {
                if (last) last->errors.emplace_back(l.substr(kErrorMark.size()));
            } else if (startsWith(l, kWarningMark)) {
                if (last) last->warnings.emplace_back(l.substr(kWarningMark.size()));
            } else {
                return fail(damaged(at, "mensagem desconhecida"));
            }
            continue;
        }
        if (l.size() < kCodeColumns ? !continuation(l) : !statement(l)) return false;
    }
    return fail(cutShort("falta o fecho da montagem (\"VERSION ... ERRORS FOUND\")"));
}

// "LOC  OBJ       LINE   SOURCE": the address or value (four digits, or
// eight over the OBJ column), up to four object bytes, the line number
// right-aligned in five places (wider past 99999), the include depth
// ("=1") or two blanks, a blank, the source text.
bool ListingBuilder::statement(std::string_view l) {
    const std::string_view code = l.substr(0, kCodeColumns);
    std::string_view obj;
    if (allBlank(code)) {
        // Neither address nor bytes.
    } else if (allHex(code.substr(0, 8)) && allBlank(code.substr(8))) {
        // A value past 16 bits.
    } else {
        const std::string_view loc = code.substr(0, 4);
        if (!allHex(loc) || code[4] != ' ') return fail(damaged(at, "coluna LOC ilegível"));
        obj = code.substr(5);
        obj = obj.substr(0, obj.find(' '));
        if (obj.size() % 2 != 0 || (!obj.empty() && !allHex(obj)) ||
            !allBlank(code.substr(5 + obj.size())))
            return fail(damaged(at, "coluna OBJ ilegível"));
    }
    // The LINE column.
    size_t p = kCodeColumns;
    while (p < l.size() && l[p] == ' ') ++p;
    const size_t digits = p;
    while (p < l.size() && l[p] >= '0' && l[p] <= '9') ++p;
    const std::optional<int> number = decimal(l.substr(digits, p - digits));
    if (!number || *number < 1 || p - kCodeColumns != std::max<size_t>(5, p - digits))
        return fail(damaged(at, "número de linha ilegível"));
    int depth = 0;
    if (l.substr(p, 2) == "  ") {
        depth = 0;
    } else if (p + 1 < l.size() && l[p] == '=' && l[p + 1] >= '1' && l[p + 1] <= '9') {
        depth = l[p + 1] - '0';
    } else {
        return fail(damaged(at, "coluna LINE ilegível"));
    }
    p += 2;
    if (p >= l.size() || l[p] != ' ') return fail(damaged(at, "coluna LINE ilegível"));
    ++p;

    SourceLine s;
    s.number = *number;
    s.depth = depth;
    s.text = std::string(l.substr(p));
    if (!obj.empty()) {
        s.address = uint16_t(hexNumber(l.substr(0, 4)));
        for (size_t k = 0; k < obj.size(); k += 2)
            s.bytes.push_back(uint8_t(hexNumber(obj.substr(k, 2))));
        s.kind = kindOf(s.text);
    }
    if (depth == 0) {
        if (s.number <= mainLine) return fail(damaged(at, "números de linha fora de ordem"));
        mainLine = s.number;
        info->lines_.push_back(std::move(s));
        last = &info->lines_.back();
    } else {
        s.includedFrom = mainLine;
        info->included_.push_back(std::move(s));
        last = &info->included_.back();
    }
    return true;
}

// "AAAA BBBBBBBB": the fifth and later object bytes of the line above, four
// to a row, each row at its own address.
bool ListingBuilder::continuation(std::string_view l) {
    const std::string_view bytes = l.size() > 5 ? l.substr(5) : std::string_view();
    if (l.size() < 7 || !allHex(l.substr(0, 4)) || l[4] != ' ' || !allHex(bytes) ||
        bytes.size() % 2 != 0 || bytes.size() > 8)
        return fail(damaged(at, "linha ilegível"));
    if (!last || last->bytes.size() < 4 || last->bytes.size() % 4 != 0 ||
        hexNumber(l.substr(0, 4)) != ((last->address + last->bytes.size()) & 0xFFFF))
        return fail(damaged(at, "continuação de código fora de lugar"));
    for (size_t k = 0; k < bytes.size(); k += 2)
        last->bytes.push_back(uint8_t(hexNumber(bytes.substr(k, 2))));
    return true;
}

// "VERSION 1.2h ASSEMBLY COMPLETE, n ERRORS FOUND", then the error and
// warning lines again, then an empty line.
bool ListingBuilder::banner() {
    if (at >= lines.size()) return fail(cutShort("falta o fecho da montagem"));
    const std::string_view l = lines[at];
    const size_t middle = l.find(kBannerMiddle);
    if (!startsWith(l, kBannerStart) || middle == std::string_view::npos ||
        l.size() < kBannerEnd.size() || l.substr(l.size() - kBannerEnd.size()) != kBannerEnd)
        return fail(
            damaged(at, "o fecho da montagem (\"VERSION ... ERRORS FOUND\") não está no lugar"));
    const size_t count = middle + kBannerMiddle.size();
    const std::optional<int> errors =
        decimal(l.substr(count, l.size() - kBannerEnd.size() - count));
    if (!errors) return fail(damaged(at, "contagem de erros ilegível"));
    info->errorCount_ = *errors;
    for (++at; at < lines.size() && !lines[at].empty(); ++at)
        if (!startsWith(lines[at], "*** "))
            return fail(damaged(at, "linha inesperada depois do fecho"));
    return true;
}

bool ListingBuilder::symbolTable() {
    while (at < lines.size() && lines[at].empty()) ++at;
    if (at >= lines.size()) return fail(cutShort("falta a tabela de símbolos"));
    if (lines[at] != kSymbolsTitle) return fail(damaged(at, "falta a tabela de símbolos"));
    // An empty line, the column names, an empty line.
    if (at + 2 >= lines.size() || !lines[at + 1].empty() ||
        !startsWith(lines[at + 2], kSymbolsColumns))
        return fail(damaged(at + 1, "cabeçalho da tabela de símbolos ilegível"));
    for (at += 3; at < lines.size(); ++at) {
        const std::string_view l = lines[at];
        if (l.empty()) continue;
        if (l == kNoSymbols && info->symbols_.empty()) continue;
        if (!symbolEntry(l)) return false;
    }
    return true;
}

// "NAME . . . .   TYPE    VALUE   DEFINED": the name, a leader of dots up
// to column 34, the type, the value (hexadecimal with H, a register, or
// "----"), and where the name was defined.
bool ListingBuilder::symbolEntry(std::string_view l) {
    size_t p = 0;
    while (p < l.size() && l[p] != ' ') ++p;
    const std::string_view name = l.substr(0, p);
    if (name.empty() || !isNameStart(name[0]) || (name[0] >= 'a' && name[0] <= 'z'))
        return fail(damaged(at, "nome ilegível na tabela de símbolos"));
    for (char c : name)
        if (!isNameChar(c) || (c >= 'a' && c <= 'z'))
            return fail(damaged(at, "nome ilegível na tabela de símbolos"));
    while (p < l.size() && (l[p] == ' ' || l[p] == '.')) ++p;
    auto token = [&]() {
        const size_t begin = p;
        while (p < l.size() && l[p] != ' ') ++p;
        const std::string_view t = l.substr(begin, p - begin);
        while (p < l.size() && l[p] == ' ') ++p;
        return t;
    };
    const std::string_view type = token();
    const std::string_view value = token();
    std::string_view defined = l.substr(p);

    Symbol y;
    y.name = std::string(name);
    static constexpr SymbolType kTypes[] = {
        SymbolType::Number, SymbolType::Code, SymbolType::Data,     SymbolType::IData,
        SymbolType::XData,  SymbolType::Bit,  SymbolType::Register, SymbolType::Undefined};
    bool known = false;
    for (SymbolType t : kTypes) {
        if (typeName(t) == type) {
            y.type = t;
            known = true;
        }
    }
    if (!known) return fail(damaged(at, "tipo de símbolo desconhecido"));

    if (value == "----") {
        y.defined = false;
    } else if (y.type == SymbolType::Register) {
        if (value.empty()) return fail(damaged(at, "valor de símbolo ilegível"));
        y.registerText = std::string(value);
    } else {
        const std::string_view digits = value.substr(0, value.empty() ? 0 : value.size() - 1);
        if (value.empty() || value.back() != 'H' || (digits.size() != 4 && digits.size() != 8) ||
            !allHex(digits))
            return fail(damaged(at, "valor de símbolo ilegível"));
        y.value = hexNumber(digits);
    }

    if (defined.size() >= kSetMark.size() &&
        defined.substr(defined.size() - kSetMark.size()) == kSetMark) {
        y.isSet = true;
        defined.remove_suffix(kSetMark.size());
    }
    if (!y.defined) {
        if (defined != kNeverDefined && defined != kFailedDefinition)
            return fail(damaged(at, "coluna DEFINED ilegível"));
    } else if (defined == kFromMod51) {
        y.fromMod51 = true;
    } else if (startsWith(defined, kDefinedIn)) {
        std::string_view rest = defined.substr(kDefinedIn.size());
        const size_t of = rest.find(kOfFile);
        const std::optional<int> n = decimal(rest.substr(0, of));
        if (!n) return fail(damaged(at, "coluna DEFINED ilegível"));
        y.definedLine = *n;
        if (of != std::string_view::npos)
            y.definedFile = std::string(rest.substr(of + kOfFile.size()));
    } else {
        return fail(damaged(at, "coluna DEFINED ilegível"));
    }
    if (!y.defined) y.type = SymbolType::Undefined;
    info->symbols_.push_back(std::move(y));
    return true;
}

// The address map: every code byte to the line that placed it. Lines with
// errors place nothing; of two lines on one address (which asm51 reports
// as an error on the second) the first keeps it.
void ListingBuilder::index() {
    info->owner_.assign(0x10000, -1);
    auto place = [&](const SourceLine& s, int32_t owner) {
        if (!s.hasCode()) return;
        for (size_t k = 0; k < s.bytes.size(); ++k) {
            const uint32_t a = uint32_t(s.address) + uint32_t(k);
            if (a > 0xFFFF) break;
            if (info->owner_[a] != -1) continue;
            info->owner_[a] = owner;
            ++info->codeBytes_;
        }
    };
    for (size_t i = 0; i < info->lines_.size(); ++i) place(info->lines_[i], int32_t(i));
    for (size_t i = 0; i < info->included_.size(); ++i) place(info->included_[i], -int32_t(i) - 2);
}

ListingRead readListing(std::string_view text) {
    return ListingBuilder(text).run();
}

ListingRead readListingFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int code = errno;
        return {nullptr, "Não foi possível ler a listagem \"" + path +
                             "\": " + std::strerror(code ? code : ENOENT) + "."};
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        const int code = errno;
        return {nullptr, "Não foi possível ler a listagem \"" + path +
                             "\": " + std::strerror(code ? code : EIO) + "."};
    }
    ListingRead got = readListing(text.str());
    if (!got.info) got.error = "\"" + path + "\": " + got.error;
    return got;
}

}  // namespace ktx::debuginfo
