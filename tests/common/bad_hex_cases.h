// Intel HEX files that put wrong bytes into the kit unless a reader stops
// them, with what each reader does about them: the strict reader of the
// tools (kit51, kitload) and the main window's load, which keeps the kit
// loader's rules (the record type is not examined, so a record of another
// type that has a count is sent as data) but refuses what would land over
// other bytes and asks about a wrong checksum.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ktx::testing {

// ":" + `body` (hex digits: count, address, type, data) + the body's right
// checksum, ending in CR LF.
inline std::string hexLine(std::string_view body) {
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
        sum += unsigned(std::stoul(std::string(body.substr(i, 2)), nullptr, 16));
    }
    static const char* digits = "0123456789ABCDEF";
    const unsigned check = -sum & 0xFF;
    return ":" + std::string(body) + digits[check >> 4] + digits[check & 15] + "\r\n";
}

// The end record.
inline const std::string kHexEnd = ":00000001FF\r\n";

// What the window's load does with a file.
enum class WindowLoad {
    Refuses,  // a message naming the line; nothing is sent
    Asks,     // a question naming the line; nothing is sent unless the user says "Sim"
    Loads,    // loads as the kit's loader reads it, and verifies
};

// A file, and what the readers do with it.
struct BadHexCase {
    std::string name;
    std::string text;
    int strictLine;             // the line the tools refuse (0: they accept the file)
    std::string strictMessage;  // what they say about it, without the line number
    WindowLoad window;          // what the window's load does
    int windowLine;             // the line it names (Refuses, Asks)
    std::string windowMessage;  // its message, or the first line of its question
};

// A case as GoogleTest prints it: its name, not its bytes.
inline void PrintTo(const BadHexCase& c, std::ostream* os) {
    *os << c.name;
}

// The cases.
inline std::vector<BadHexCase> badHexCases() {
    const std::string e4At40 = hexLine("01004000E4");
    return {
        {"RecordRunsPastFFFF", e4At40 + hexLine("04FFFE00E4F5FFAA") + kHexEnd, 2,
         "o registro em FFFEh passa de FFFFh: seus bytes cairiam a partir de 0000h",
         WindowLoad::Refuses, 2,
         "Linha 2: o registro em FFFEh passa de FFFFh: seus bytes cairiam a partir de 0000h"},
        {"RecordEndingAtFFFFIsFine", hexLine("02FFFE00E4F5") + kHexEnd, 0, "", WindowLoad::Loads, 0,
         ""},
        {"SameAddressAnotherByte", e4At40 + hexLine("03003F0011F522") + kHexEnd, 2,
         "o endereço 0040h já recebeu E4 de uma linha anterior; esta linha lhe dá F5",
         WindowLoad::Refuses, 2,
         "Linha 2: o endereço 0040h já recebeu E4 de uma linha anterior; esta linha lhe dá F5"},
        {"SameByteTwiceIsHarmless", e4At40 + hexLine("02003F0011E4") + kHexEnd, 0, "",
         WindowLoad::Loads, 0, ""},
        {"EndRecordWithData", e4At40 + hexLine("01000001AA"), 2,
         "registro de fim (tipo 01) com 1 byte(s) de dados; o registro de fim não leva dados",
         WindowLoad::Loads, 0, ""},
        {"StartSegmentOfThreeBytes", e4At40 + hexLine("03000003000030") + kHexEnd, 2,
         "registro do tipo 03 com 3 byte(s) de dados em vez de 4", WindowLoad::Loads, 0, ""},
        {"StartLinearOfTwoBytes", e4At40 + hexLine("020000050030") + kHexEnd, 2,
         "registro do tipo 05 com 2 byte(s) de dados em vez de 4", WindowLoad::Loads, 0, ""},
        {"ExtendedSegmentOfOneByte", hexLine("0100000200") + e4At40 + kHexEnd, 1,
         "registro do tipo 02 com 1 byte(s) de dados em vez de 2", WindowLoad::Loads, 0, ""},
        {"ExtendedLinearOfThreeBytes", hexLine("03000004000000") + e4At40 + kHexEnd, 1,
         "registro do tipo 04 com 3 byte(s) de dados em vez de 2", WindowLoad::Loads, 0, ""},
        {"OnlyTheEndRecord", kHexEnd, 1,
         "registro de fim sem nenhum byte de dados antes dele: não há programa", WindowLoad::Loads,
         0, ""},
        {"WrongChecksum", e4At40 + ":01004100F5C8\r\n" + kHexEnd, 2,
         "soma de verificação errada: C8, esperada C9", WindowLoad::Asks, 2,
         "Linha 2: soma de verificação errada: C8, esperada C9"},
    };
}

}  // namespace ktx::testing
