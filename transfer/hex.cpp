#include "transfer/hex.h"

#include <algorithm>
#include <fstream>
#include <iterator>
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

void appendByte(std::string& s, uint8_t b) {
    s += kDigits[b >> 4];
    s += kDigits[b & 0x0F];
}

// Checks the type and checksum columns of an accepted line.
Error checkChecksum(std::string_view line, const Record& record, int lineNumber) {
    const int checksumColumn = 10 + 2 * record.count;
    if (static_cast<int>(line.size()) < checksumColumn + 1) {
        return {ErrorKind::MissingChecksum, lineNumber, 0};
    }
    Error error;
    unsigned sum = record.count;
    sum += byteAt(line, 4, lineNumber, error);
    sum += byteAt(line, 6, lineNumber, error);
    sum += byteAt(line, 8, lineNumber, error);
    for (uint8_t b : record.data) sum += b;
    sum += byteAt(line, checksumColumn, lineNumber, error);
    if (error.kind != ErrorKind::None) return error;
    if ((sum & 0xFF) != 0) return {ErrorKind::BadChecksum, lineNumber, checksumColumn};
    return {};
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
        error = {ErrorKind::MissingCount, lineNumber, 0};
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
        error = {ErrorKind::ShorterThanCount, lineNumber, 0};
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
    if (error.kind == ErrorKind::None) out.record = std::move(record);
    return out;
}

std::string formatError(const Error& error) {
    const std::string line = "Linha " + std::to_string(error.line) + ": ";
    switch (error.kind) {
        case ErrorKind::None:
            return {};
        case ErrorKind::MissingRecordMark:
            return "Formato fora dos Padrões!\n\rComando Abortado";
        case ErrorKind::MissingCount:
            return line + "registro sem o número de bytes";
        case ErrorKind::ShorterThanCount:
            return line + "registro mais curto que o número de bytes indicado";
        case ErrorKind::NotHexDigit:
            return line + "caractere não hexadecimal na coluna " + std::to_string(error.column);
        case ErrorKind::MissingChecksum:
            return line + "registro sem a soma de verificação";
        case ErrorKind::BadChecksum:
            return line + "soma de verificação incorreta";
        case ErrorKind::CannotOpen:
            return "Não foi possível abrir o arquivo";
    }
    return {};
}

void appendDataRecords(std::string& out, uint16_t start, std::span<const uint8_t> bytes,
                       int recordSize, std::string_view lineEnd) {
    if (recordSize < 1 || recordSize > 255) {
        throw std::invalid_argument("Intel HEX record size must be 1 to 255");
    }
    out.reserve(out.size() + bytes.size() * 2 +
                (bytes.size() / recordSize + 1) * (11 + lineEnd.size()));
    for (size_t offset = 0; offset < bytes.size(); offset += recordSize) {
        const size_t n = std::min<size_t>(recordSize, bytes.size() - offset);
        const auto address = static_cast<uint16_t>(start + offset);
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

ImageResult readImage(std::string_view text, bool verifyChecksums) {
    ImageResult result;
    Image& image = result.image;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line =
            stripLineEnd(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        ParsedLine parsed = parseLine(line, lineNumber);
        if (!parsed.record) {
            result.error = parsed.error;
            return result;
        }
        const Record& record = *parsed.record;
        if (verifyChecksums) {
            result.error = checkChecksum(line, record, lineNumber);
            if (result.error.kind != ErrorKind::None) return result;
        }
        if (record.count == 0) {
            image.ended = true;
            return result;
        }
        if (!image.start) image.start = record.address;
        for (size_t k = 0; k < record.data.size(); ++k) {
            const auto address = static_cast<uint16_t>(record.address + k);
            image.memory[address] = record.data[k];
            image.loaded[address] = true;
        }
    }
    return result;
}

ImageResult readImageFile(const std::string& path, bool verifyChecksums) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ImageResult result;
        result.error = {ErrorKind::CannotOpen, 0, 0};
        return result;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return readImage(text, verifyChecksums);
}

}  // namespace ktx::hex
