// Helpers shared by the asm51 tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "asm51/asm51.h"

namespace ktx::asm51::testing {

// Reads a file of the source tree (mod51, golden files).
inline std::string readTreeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files held in memory, served to the assembler by name.
struct MemoryFiles {
    std::map<std::string, std::string> files;

    Options options() const {
        Options o;
        o.mod51Path = "mod51";
        o.readFile = [files = files](const std::string& path) -> std::optional<std::string> {
            auto it = files.find(path);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
        return o;
    }
};

// Assembles `source` held in memory as "prog.asm", with the real mod51
// available to $MOD51 and `extra` files beside it.
inline Result assembleText(const std::string& source,
                           std::map<std::string, std::string> extra = {}) {
    MemoryFiles m;
    m.files = std::move(extra);
    m.files["prog.asm"] = source;
    m.files["mod51"] = readTreeFile(ASM51_MOD51);
    return assemble("prog.asm", m.options());
}

// The errors of a result, without its warnings.
inline std::vector<Diagnostic> errorsOf(const Result& r) {
    std::vector<Diagnostic> out;
    for (const Diagnostic& d : r.diagnostics)
        if (d.error) out.push_back(d);
    return out;
}

// The code as "AAAA: BB BB ..." per block, blocks separated by " | ";
// for a single block at 0000, just the bytes.
inline std::string codeText(const Result& r) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    bool single = r.code.size() == 1 && r.code[0].address == 0;
    for (const CodeBlock& b : r.code) {
        if (!out.empty()) out += " | ";
        if (!single) {
            for (int s = 12; s >= 0; s -= 4) out += hex[(b.address >> s) & 15];
            out += ":";
        }
        for (size_t i = 0; i < b.bytes.size(); ++i) {
            if (i || !single) out += " ";
            out += hex[b.bytes[i] >> 4];
            out += hex[b.bytes[i] & 15];
        }
    }
    return out;
}

// The code as an address -> byte map.
inline std::map<uint32_t, uint8_t> codeMap(const Result& r) {
    std::map<uint32_t, uint8_t> m;
    for (const CodeBlock& b : r.code)
        for (size_t i = 0; i < b.bytes.size(); ++i) m[b.address + i] = b.bytes[i];
    return m;
}

// Splits text into lines (without the line ends).
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// What the editor's result window shows of a listing: from the first line
// holding the banner text, skipping empty lines and lines with a form feed,
// up to a line holding a form feed followed by "RAM" or holding "ACC.".
inline std::vector<std::string> editorExtract(const std::string& listing) {
    std::vector<std::string> shown;
    for (const std::string& line : lines(listing)) {
        if (line.empty()) continue;
        if (shown.empty()) {
            if (line.find("VERSION 1.2h ASSEMBLY COMPLETE, ") != std::string::npos)
                shown.push_back(line);
            continue;
        }
        if (line.find("\fRAM") != std::string::npos || line.find("ACC.") != std::string::npos)
            break;
        if (line.find('\f') != std::string::npos) continue;
        shown.push_back(line);
    }
    return shown;
}

// An Intel HEX file read strictly; `error` names the first fault.
struct HexImage {
    std::map<uint32_t, uint8_t> bytes;
    std::vector<uint32_t> recordAddresses;  // of the data records, in file order
    bool endRecordLast = false;
    std::string error;
};

inline HexImage readIntelHex(const std::string& text) {
    HexImage img;
    auto value = [&](const std::string& l, size_t at) -> int {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        if (at + 1 >= l.size()) return -1;
        int hi = digit(l[at]), lo = digit(l[at + 1]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    std::vector<std::string> ls = lines(text);
    for (size_t i = 0; i < ls.size(); ++i) {
        const std::string& l = ls[i];
        if (l.empty()) continue;
        if (l[0] != ':' || l.size() < 11) {
            img.error = "bad record: " + l;
            return img;
        }
        int n = value(l, 1);
        if (n < 0 || l.size() != 11 + 2 * size_t(n)) {
            img.error = "bad length: " + l;
            return img;
        }
        int sum = 0;
        for (size_t k = 1; k + 1 < l.size(); k += 2) {
            int v = value(l, k);
            if (v < 0) {
                img.error = "bad digit: " + l;
                return img;
            }
            sum += v;
        }
        if (sum % 256 != 0) {
            img.error = "bad checksum: " + l;
            return img;
        }
        uint32_t addr = uint32_t(value(l, 3) * 256 + value(l, 5));
        int type = value(l, 7);
        if (type == 1) {
            img.endRecordLast = i + 1 == ls.size() || (i + 2 == ls.size() && ls[i + 1].empty());
            break;
        }
        img.recordAddresses.push_back(addr);
        for (int k = 0; k < n; ++k) img.bytes[addr + k] = uint8_t(value(l, 9 + 2 * k));
    }
    return img;
}

}  // namespace ktx::asm51::testing
