#include "transfer/hex.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <stdexcept>

namespace ktx::hex {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Value of the two digits at 1-based `column`; sets `error` on a non-hex one.
// The caller has checked that both characters exist.
uint8_t byteAt(std::string_view line, int column, int lineNumber, Error& error) {
    int value = 0;
    for (int c = column; c < column + 2; ++c) {
        const int d = digitValue(line[c - 1]);
        if (d < 0) {
            if (error.kind == ErrorKind::None) error = {ErrorKind::NotHexDigit, lineNumber, c};
            return 0;
        }
        value = value * 16 + d;
    }
    return static_cast<uint8_t>(value);
}

std::string_view stripLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

std::string_view stripTrailingBlanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

void appendByte(std::string& s, uint8_t b) {
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
}

std::string hex2(int v) {
    std::string s;
    appendByte(s, static_cast<uint8_t>(v));
    return s;
}

// A line by the strict rules: the record's bytes, or an error.
struct StrictLine {
    std::vector<uint8_t> bytes;  // count, address high, low, type, data, checksum
    Error error;
};

StrictLine parseStrict(std::string_view line, int lineNumber) {
    StrictLine out;
    if (line.empty() || line[0] != ':') {
        out.error = {ErrorKind::MissingRecordMark, lineNumber, 1};
        return out;
    }
    const std::string_view digits = line.substr(1);
    if (digits.size() % 2 != 0) {
        out.error = {ErrorKind::OddDigits, lineNumber};
        return out;
    }
    out.bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const uint8_t b = byteAt(line, static_cast<int>(i) + 2, lineNumber, out.error);
        if (out.error.kind != ErrorKind::None) return out;
        out.bytes.push_back(b);
    }
    if (out.bytes.size() < 5) {
        out.error = {ErrorKind::TooShort, lineNumber};
        return out;
    }
    const int count = out.bytes[0];
    if (out.bytes.size() != static_cast<size_t>(count) + 5) {
        out.error = {ErrorKind::CountMismatch, lineNumber, 0, count};
        return out;
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < out.bytes.size(); ++i) sum += out.bytes[i];
    const int expected = static_cast<int>((0x100 - (sum & 0xFF)) & 0xFF);
    if (out.bytes.back() != expected) {
        out.error = {ErrorKind::BadChecksum, lineNumber, 0, out.bytes.back(), expected};
    }
    return out;
}

// Reads one line by the strict rules into `image`; false to stop reading.
bool readStrictLine(std::string_view line, int lineNumber, ImageResult& result) {
    line = stripTrailingBlanks(line);
    if (isBlankLine(line)) return true;
    StrictLine parsed = parseStrict(line, lineNumber);
    if (parsed.error.kind != ErrorKind::None) {
        result.error = parsed.error;
        return false;
    }
    const std::vector<uint8_t>& b = parsed.bytes;
    const uint8_t count = b[0];
    const auto address = static_cast<uint16_t>(b[1] << 8 | b[2]);
    const uint8_t type = b[3];
    Image& image = result.image;
    auto wrongLength = [&](int length) {
        if (count == length) return false;
        result.error = {ErrorKind::WrongLength, lineNumber, 0, count, length, 0, type};
        return true;
    };
    switch (type) {
        case 0x00: {
            const auto data = std::span<const uint8_t>(b).subspan(4, count);
            result.error = checkPlacement(image, address, data, lineNumber);
            if (result.error.kind != ErrorKind::None) return false;
            if (count > 0 && !image.start) image.start = address;
            image.put(address, data);
            return true;
        }
        case 0x01:
            if (count != 0) {
                result.error = {ErrorKind::EndWithData, lineNumber, 0, count};
            } else if (image.dataBytes == 0) {
                result.error = {ErrorKind::NoData, lineNumber};
            } else {
                image.ended = true;
            }
            return false;
        case 0x02:
        case 0x04:
            if (wrongLength(2)) return false;
            if (b[4] == 0 && b[5] == 0) return true;
            result.error = {ErrorKind::AddressAbove64K, lineNumber, 0, type};
            return false;
        case 0x03:
        case 0x05:
            // A start address: the tools take theirs from the command line.
            return !wrongLength(4);
        default:
            result.error = {ErrorKind::UnknownType, lineNumber, 0, type};
            return false;
    }
}

// Reads one line by the loader's rules into `image`; false to stop reading.
bool readLoaderLine(std::string_view line, int lineNumber, ImageResult& result) {
    ParsedLine parsed = parseLine(line, lineNumber);
    if (!parsed.record) {
        result.error = parsed.error;
        return false;
    }
    const Record& record = *parsed.record;
    if (record.count == 0) {
        result.image.ended = true;
        return false;
    }
    if (!result.image.start) result.image.start = record.address;
    result.image.put(record.address, record.data);
    return true;
}

}  // namespace

ParsedLine parseLine(std::string_view line, int lineNumber) {
    line = stripLineEnd(line);
    const int size = static_cast<int>(line.size());
    ParsedLine out;
    Error& error = out.error;
    if (size < 1 || line[0] != ':') {
        error = {ErrorKind::MissingRecordMark, lineNumber, 1};
        return out;
    }
    if (size < 3) {
        error = {ErrorKind::MissingCount, lineNumber};
        return out;
    }
    Record record;
    record.count = byteAt(line, 2, lineNumber, error);
    if (error.kind != ErrorKind::None) return out;

    if (record.count == 0) {
        // An end record: the loader reads nothing past its count, so the
        // address is reported only when it is there and readable.
        if (size >= 7) {
            Error ignored;
            const uint8_t high = byteAt(line, 4, lineNumber, ignored);
            const uint8_t low = byteAt(line, 6, lineNumber, ignored);
            if (ignored.kind == ErrorKind::None) {
                record.address = static_cast<uint16_t>(high << 8 | low);
                record.addressText = std::string(line.substr(3, 4));
            }
        }
        out.record = std::move(record);
        return out;
    }

    if (size < 9 + 2 * record.count) {
        error = {ErrorKind::ShorterThanCount, lineNumber};
        return out;
    }
    const uint8_t high = byteAt(line, 4, lineNumber, error);
    const uint8_t low = byteAt(line, 6, lineNumber, error);
    record.address = static_cast<uint16_t>(high << 8 | low);
    record.addressText = std::string(line.substr(3, 4));
    record.data.reserve(record.count);
    for (int k = 0; k < record.count && error.kind == ErrorKind::None; ++k) {
        record.data.push_back(byteAt(line, 10 + 2 * k, lineNumber, error));
    }
    if (error.kind != ErrorKind::None) return out;
    // The checksum, for whoever checks it: only when the type and checksum
    // columns hold hex digits, since the loader reads neither.
    const int checksumColumn = 10 + 2 * record.count;
    if (size >= checksumColumn + 1) {
        Error unread;
        const uint8_t type = byteAt(line, 8, lineNumber, unread);
        const uint8_t written = byteAt(line, checksumColumn, lineNumber, unread);
        if (unread.kind == ErrorKind::None) {
            unsigned sum = record.count + high + low + type;
            for (uint8_t d : record.data) sum += d;
            record.checksum = written;
            record.rightChecksum = static_cast<uint8_t>(-sum & 0xFF);
        }
    }
    out.record = std::move(record);
    return out;
}

std::string describe(const Error& error) {
    switch (error.kind) {
        case ErrorKind::None:
            return {};
        case ErrorKind::MissingRecordMark:
            return "a linha não começa com ':'";
        case ErrorKind::MissingCount:
            return "registro sem o número de bytes";
        case ErrorKind::ShorterThanCount:
            return "registro mais curto que o número de bytes indicado";
        case ErrorKind::NotHexDigit:
            return "caractere não hexadecimal na coluna " + std::to_string(error.column);
        case ErrorKind::OddDigits:
            return "número ímpar de dígitos hexadecimais";
        case ErrorKind::TooShort:
            return "registro curto demais";
        case ErrorKind::CountMismatch:
            return "a contagem de bytes (" + hex2(error.found) +
                   ") não confere com o tamanho da linha";
        case ErrorKind::BadChecksum:
            return "soma de verificação errada: " + hex2(error.found) + ", esperada " +
                   hex2(error.expected);
        case ErrorKind::AddressAbove64K:
            return "endereço acima de 64 KB (registro do tipo " + hex2(error.found) + ")";
        case ErrorKind::UnknownType:
            return "tipo de registro desconhecido: " + hex2(error.found);
        case ErrorKind::WrongLength:
            return "registro do tipo " + hex2(error.type) + " com " + std::to_string(error.found) +
                   " byte(s) de dados em vez de " + std::to_string(error.expected);
        case ErrorKind::EndWithData:
            return "registro de fim (tipo 01) com " + std::to_string(error.found) +
                   " byte(s) de dados; o registro de fim não leva dados";
        case ErrorKind::NoData:
            return "registro de fim sem nenhum byte de dados antes dele: não há programa";
        case ErrorKind::CrossesFFFF:
            return "o registro em " + hex2(error.address >> 8) + hex2(error.address) +
                   "h passa de FFFFh: seus bytes cairiam a partir de 0000h";
        case ErrorKind::Conflict:
            return "o endereço " + hex2(error.address >> 8) + hex2(error.address) +
                   "h já recebeu " + hex2(error.expected) +
                   " de uma linha anterior; esta linha lhe dá " + hex2(error.found);
        case ErrorKind::CannotOpen:
            return "não foi possível abrir o arquivo";
        case ErrorKind::NotAFile:
            return "não é um arquivo comum (é uma pasta ou um dispositivo)";
        case ErrorKind::Empty:
            return "o arquivo está vazio: nenhum registro Intel HEX";
        case ErrorKind::NoEndRecord:
            return "o arquivo termina na linha " + std::to_string(error.found) +
                   " sem o registro de fim (:00000001FF)";
        case ErrorKind::TooLarge:
            return "o arquivo é grande demais para um programa Intel HEX (mais de " +
                   std::to_string(kMaxFileSize / (1024 * 1024)) + " MB)";
    }
    return {};
}

std::string describeInFile(const std::string& file, const Error& error) {
    std::string out = file + ": ";
    if (error.line > 0) out += "linha " + std::to_string(error.line) + ": ";
    return out + describe(error);
}

std::string formatError(const Error& error) {
    switch (error.kind) {
        case ErrorKind::None:
            return {};
        case ErrorKind::MissingRecordMark:
            return "Formato fora dos Padrões!\n\rComando Abortado";
        case ErrorKind::CannotOpen:
            return "Não foi possível abrir o arquivo";
        default:
            return "Linha " + std::to_string(error.line) + ": " + describe(error);
    }
}

// ---- Lines ----

std::optional<std::string_view> LineReader::next() {
    if (rest_.empty()) return std::nullopt;
    const size_t end = rest_.find_first_of("\r\n");
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
        rest_ = {};
    } else {
        // CR LF is one line end; a lone CR or LF is one too.
        const size_t width =
            rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n' ? 2 : 1;
        rest_.remove_prefix(end + width);
    }
    ++line_;
    return line;
}

bool LineReader::restIsBlank() const {
    return rest_.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// ---- Writing ----

void appendDataRecords(std::string& out, uint16_t start, std::span<const uint8_t> bytes,
                       int recordSize, std::string_view lineEnd) {
    if (recordSize < 1 || recordSize > 255) {
        throw std::invalid_argument("Intel HEX record size must be 1 to 255");
    }
    out.reserve(out.size() + bytes.size() * 2 +
                (bytes.size() / recordSize + 1) * (11 + lineEnd.size()));
    for (size_t offset = 0, n = 0; offset < bytes.size(); offset += n) {
        const auto address = static_cast<uint16_t>(start + offset);
        // No record runs past FFFFh: the next one goes on from 0000h.
        n = std::min<size_t>({size_t(recordSize), bytes.size() - offset, 0x10000u - address});
        unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
        out += ':';
        appendByte(out, static_cast<uint8_t>(n));
        appendByte(out, static_cast<uint8_t>(address >> 8));
        appendByte(out, static_cast<uint8_t>(address & 0xFF));
        out += "00";
        for (size_t i = offset; i < offset + n; ++i) {
            appendByte(out, bytes[i]);
            sum += bytes[i];
        }
        appendByte(out, static_cast<uint8_t>(-sum & 0xFF));
        out += lineEnd;
    }
}

std::string writeRecords(uint16_t start, std::span<const uint8_t> bytes, int recordSize) {
    std::string text;
    appendDataRecords(text, start, bytes, recordSize, "\r\n");
    text += ":00000001FF";
    return text;
}

// ---- Whole files ----

void Image::put(uint16_t address, std::span<const uint8_t> data) {
    for (uint8_t b : data) {
        memory[address] = b;
        loaded[address] = true;
        address = static_cast<uint16_t>(address + 1);
    }
    dataBytes += data.size();
}

Error checkPlacement(const Image& image, uint16_t address, std::span<const uint8_t> data,
                     int lineNumber) {
    if (address + data.size() > 0x10000) {
        return {ErrorKind::CrossesFFFF, lineNumber, 0, int(data.size()), 0, address};
    }
    for (size_t i = 0; i < data.size(); ++i) {
        const size_t a = address + i;
        if (image.loaded[a] && image.memory[a] != data[i]) {
            return {ErrorKind::Conflict, lineNumber, 0, data[i], image.memory[a], int(a)};
        }
    }
    return {};
}

Error checksumError(const Record& record, int lineNumber) {
    if (!record.checksum || *record.checksum == record.rightChecksum) return {};
    return {ErrorKind::BadChecksum, lineNumber, 0, *record.checksum, record.rightChecksum};
}

bool readAtMost(std::istream& in, std::string& text, std::uintmax_t limit) {
    text.clear();
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, size_t(in.gcount()));
        if (text.size() > limit) return false;
    }
    return true;
}

ImageResult readImage(std::string_view text, Rules rules) {
    ImageResult result;
    LineReader lines(text);
    bool anyRecord = false;
    while (const auto line = lines.next()) {
        anyRecord = anyRecord || !isBlankLine(stripTrailingBlanks(*line));
        const bool more = rules == Rules::Strict
                              ? readStrictLine(*line, lines.lineNumber(), result)
                              : readLoaderLine(*line, lines.lineNumber(), result);
        if (!more) break;
    }
    // The tools run what they read: a file that is empty, or cut short before
    // its end record, must not run as a program of zeros (NOPs).
    if (rules == Rules::Strict && result.error.kind == ErrorKind::None && !result.image.ended) {
        if (!anyRecord)
            result.error = {ErrorKind::Empty};
        else
            result.error = {ErrorKind::NoEndRecord, 0, 0, lines.lineNumber()};
    }
    return result;
}

ImageResult readImageFile(const std::string& path, Rules rules) {
    ImageResult result;
    // A folder or a device (/dev/null, a terminal) is no program file; a
    // folder would also make the stream fail with an exception.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        result.error = {ErrorKind::NotAFile};
        return result;
    }
    // The size first, so that a huge file costs nothing; then the reading
    // stops past the limit too, for a file that grows meanwhile.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxFileSize) {
        result.error = {ErrorKind::TooLarge};
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = {ErrorKind::CannotOpen};
        return result;
    }
    std::string text;
    if (!readAtMost(in, text, kMaxFileSize)) {
        result.error = {ErrorKind::TooLarge};
        return result;
    }
    return readImage(text, rules);
}

std::optional<uint16_t> firstLineAddress(std::string_view text) {
    LineReader lines(text);
    const auto first = lines.next();
    if (!first || first->size() < 7) return std::nullopt;
    unsigned value = 0;
    for (char c : first->substr(3, 4)) {
        const int d = digitValue(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<uint16_t>(value);
}

}  // namespace ktx::hex
