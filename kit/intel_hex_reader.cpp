#include "kit/intel_hex_reader.h"

#include <cstdio>
#include <vector>

namespace ktx::kit {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hex2(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

bool isBlank(const std::string& s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r') return false;
    return true;
}

}  // namespace

HexReadResult readIntelHex(std::istream& in, Cpu8051::Memory& memory) {
    HexReadResult result;
    auto fail = [&result](int line, std::string message) {
        result.ok = false;
        result.errorLine = line;
        result.error = std::move(message);
        return result;
    };

    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (isBlank(line)) continue;
        if (line[0] != ':') return fail(lineNo, "a linha não começa com ':'");

        const std::string digits = line.substr(1);
        if (digits.size() % 2 != 0) return fail(lineNo, "número ímpar de dígitos hexadecimais");
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < digits.size(); i += 2) {
            const int hi = hexDigit(digits[i]);
            const int lo = hexDigit(digits[i + 1]);
            if (hi < 0 || lo < 0) {
                return fail(lineNo, "caractere não hexadecimal na coluna " +
                                        std::to_string(i + (hi < 0 ? 2 : 3)));
            }
            bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
        }
        if (bytes.size() < 5) return fail(lineNo, "registro curto demais");
        const size_t count = bytes[0];
        if (bytes.size() != count + 5) {
            return fail(lineNo, "a contagem de bytes (" + hex2(static_cast<unsigned>(count)) +
                                    ") não confere com o tamanho da linha");
        }
        unsigned sum = 0;
        for (uint8_t b : bytes) sum += b;
        if ((sum & 0xFF) != 0) {
            unsigned partial = 0;
            for (size_t i = 0; i + 1 < bytes.size(); ++i) partial += bytes[i];
            return fail(lineNo, "soma de verificação errada: " + hex2(bytes.back()) +
                                    ", esperada " + hex2((0x100 - (partial & 0xFF)) & 0xFF));
        }

        const uint16_t address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t type = bytes[3];
        switch (type) {
            case 0x00: {
                if (count > 0 && !result.firstAddress) result.firstAddress = address;
                for (size_t i = 0; i < count; ++i)
                    memory[static_cast<uint16_t>(address + i)] = bytes[4 + i];
                result.dataBytes += count;
                break;
            }
            case 0x01:
                return result;
            case 0x02:
            case 0x04: {
                bool zero = count == 2 && bytes[4] == 0 && bytes[5] == 0;
                if (!zero) {
                    return fail(lineNo,
                                "endereço acima de 64 KB (registro do tipo " + hex2(type) + ")");
                }
                break;
            }
            case 0x03:
            case 0x05:
                break;  // start address: the runner takes --start instead
            default:
                return fail(lineNo, "tipo de registro desconhecido: " + hex2(type));
        }
    }
    return result;
}

}  // namespace ktx::kit
