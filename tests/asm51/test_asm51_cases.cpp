// Sources that carry their own expectations (tests/asm51/cases/*.asm).
//
// A line's comment may end in
//   ; => 74 05            the bytes the listing shows for the line ("-": none)
//   ; erro: text          an error on the line whose message contains text
//   ; aviso: text         the same for a warning
// ("; => ..." may come first, then "; erro: ..." to the end of the line).
// Every error and warning must be announced, and every announcement met;
// the same source with CRLF line ends must give the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/asm51/helpers.h"

namespace ktx::asm51::testing {
namespace {

namespace fs = std::filesystem;

struct Expected {
    int line = 0;
    bool hasBytes = false;
    std::vector<uint8_t> bytes;
    bool error = false;   // the kind of the message below
    std::string message;  // empty: no message expected on this line
};

// The expectations written in the comments of `source`.
std::vector<Expected> expectations(const std::string& source) {
    std::vector<Expected> out;
    std::vector<std::string> ls = lines(source);
    for (size_t i = 0; i < ls.size(); ++i) {
        const std::string& l = ls[i];
        Expected e;
        e.line = static_cast<int>(i + 1);
        size_t arrow = l.find("; =>");
        if (arrow != std::string::npos) {
            e.hasBytes = true;
            std::string rest = l.substr(arrow + 4);
            rest = rest.substr(0, rest.find(';'));
            std::istringstream words(rest);
            std::string w;
            while (words >> w)
                if (w != "-") e.bytes.push_back(static_cast<uint8_t>(std::stoul(w, nullptr, 16)));
        }
        for (const char* mark : {"; erro:", "; aviso:"}) {
            size_t at = l.find(mark);
            if (at == std::string::npos) continue;
            e.error = mark[2] == 'e';
            e.message = l.substr(at + std::string(mark).size());
            e.message.erase(0, e.message.find_first_not_of(' '));
        }
        if (e.hasBytes || !e.message.empty()) out.push_back(e);
    }
    return out;
}

bool isHex(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    });
}

// The bytes the listing shows for each listed line of the main source
// (line number -> bytes), continuation rows included.
std::map<int, std::vector<uint8_t>> listedBytes(const std::string& listing) {
    std::map<int, std::vector<uint8_t>> out;
    std::vector<uint8_t>* last = nullptr;
    auto addHex = [](std::vector<uint8_t>& to, const std::string& hex) {
        for (size_t k = 0; k + 1 < hex.size(); k += 2)
            to.push_back(static_cast<uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
    };
    for (const std::string& l : lines(listing)) {
        if (l.find("VERSION 1.2h ASSEMBLY COMPLETE, ") != std::string::npos) break;
        if (l.rfind("***", 0) == 0) continue;
        if (l.size() > 5 && l[4] == ' ' && isHex(l.substr(0, 4)) && isHex(l.substr(5)) && last) {
            addHex(*last, l.substr(5));  // continuation row
            continue;
        }
        if (l.size() < 21) continue;
        std::string number = l.substr(14, 5);
        number.erase(0, number.find_first_not_of(' '));
        if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit)) continue;
        if (l.substr(19, 2) != "  ") {
            last = nullptr;  // a line of an include file
            continue;
        }
        last = &out[std::stoi(number)];
        last->clear();
        bool wideValue = isHex(l.substr(0, 8));  // an EQU value past 16 bits
        std::string obj = wideValue ? "" : l.substr(5, 9);
        obj.erase(obj.find_last_not_of(' ') + 1);
        addHex(*last, obj);
    }
    return out;
}

std::string hexText(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "-";
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    s.pop_back();
    return s;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ASM51_CASES_DIR))
        if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class Cases : public ::testing::TestWithParam<std::string> {};

TEST_P(Cases, MeetTheirAnnouncedBytesAndMessages) {
    const std::string source =
        readTreeFile(std::string(ASM51_CASES_DIR) + "/" + GetParam() + ".asm");
    ASSERT_FALSE(source.empty());
    const std::vector<Expected> wanted = expectations(source);
    ASSERT_FALSE(wanted.empty()) << "the case announces nothing";
    Result r = assembleText(source);
    ASSERT_TRUE(r.sourceRead);

    std::map<int, std::vector<uint8_t>> listed = listedBytes(r.listing);
    std::vector<bool> met(r.diagnostics.size(), false);
    for (const Expected& e : wanted) {
        if (e.hasBytes) {
            auto it = listed.find(e.line);
            if (it == listed.end()) {
                ADD_FAILURE() << "line " << e.line << " is not in the listing\n" << r.listing;
            } else {
                EXPECT_EQ(hexText(it->second), hexText(e.bytes)) << "line " << e.line;
            }
        }
        if (e.message.empty()) continue;
        bool found = false;
        for (size_t k = 0; k < r.diagnostics.size() && !found; ++k) {
            const Diagnostic& d = r.diagnostics[k];
            if (met[k] || d.line != e.line || d.error != e.error || d.file != "prog.asm") continue;
            if (d.message.find(e.message) == std::string::npos) continue;
            met[k] = found = true;
        }
        EXPECT_TRUE(found) << "line " << e.line << " should have "
                           << (e.error ? "error" : "warning") << ": " << e.message << "\n"
                           << r.listing;
    }
    for (size_t k = 0; k < r.diagnostics.size(); ++k) {
        const Diagnostic& d = r.diagnostics[k];
        EXPECT_TRUE(met[k]) << "unannounced " << (d.error ? "error" : "warning") << " in line "
                            << d.line << " of " << d.file << ": " << d.message;
    }
    if (r.errorCount == 0) {
        HexImage img = readIntelHex(r.hex);
        EXPECT_TRUE(img.error.empty()) << img.error;
        EXPECT_EQ(img.bytes, codeMap(r));
    } else {
        EXPECT_TRUE(r.hex.empty());
    }

    // Line ends written the DOS way change nothing.
    Result crlf = assembleText(withCrlf(source));
    EXPECT_EQ(codeText(crlf), codeText(r));
    ASSERT_EQ(crlf.diagnostics.size(), r.diagnostics.size());
    for (size_t k = 0; k < r.diagnostics.size(); ++k) {
        EXPECT_EQ(crlf.diagnostics[k].line, r.diagnostics[k].line);
        EXPECT_EQ(crlf.diagnostics[k].message, r.diagnostics[k].message);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Cases, ::testing::ValuesIn(caseNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace ktx::asm51::testing
