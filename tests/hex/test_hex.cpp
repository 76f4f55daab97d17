#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/bad_hex_cases.h"
#include "tests/common/test_names.h"
#include "transfer/hex.h"

using namespace ktx::hex;

namespace {

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

struct WriteCase {
    uint16_t start;
    std::vector<uint8_t> bytes;
    int recordSize;
    std::string text;
};

const std::vector<WriteCase> kWriteCases = {
    {0x0000, counting(64), 32,
     ":20000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FF0\r\n"
     ":20002000202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3FD0\r\n"
     ":00000001FF"},
    {0x0100, counting(40), 32,
     ":20010000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEF\r\n"
     ":080120002021222324252627BB\r\n"
     ":00000001FF"},
    {0x0000, counting(27), 32,
     ":1B000000000102030405060708090A0B0C0D0E0F101112131415161718191A86\r\n:00000001FF"},
    {0x0030, {0xE4}, 32, ":01003000E4EB\r\n:00000001FF"},
    {0x0030, {}, 32, ":00000001FF"},
    // Smaller records; the address wraps past FFFFh.
    {0xFFF0, counting(20), 16,
     ":10FFF000000102030405060708090A0B0C0D0E0F89\r\n:0400000010111213B6\r\n:00000001FF"},
    // No record runs past FFFFh: the one that would is cut there.
    {0xFFFE, counting(4), 32, ":02FFFE00000100\r\n:020000000203F9\r\n:00000001FF"},
};

}  // namespace

TEST(HexWriter, ExactTextOfEachCase) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(writeRecords(c.start, c.bytes, c.recordSize), c.text);
        if (c.recordSize == 32) {
            EXPECT_EQ(writeProgram(c.start, c.bytes), c.text);
        }
    }
}

TEST(HexWriter, RejectsImpossibleRecordSizes) {
    const std::vector<uint8_t> bytes = counting(4);
    EXPECT_THROW(writeRecords(0, bytes, 0), std::invalid_argument);
    EXPECT_THROW(writeRecords(0, bytes, 256), std::invalid_argument);
    EXPECT_NO_THROW(writeRecords(0, bytes, 255));
}

// Whatever the writer produces, the loader reads back byte for byte, with
// correct checksums, and every line parses on its own.
TEST(HexWriter, RoundTripThroughTheReader) {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (int size : {32, 16, 1, 255}) {
        SCOPED_TRACE(size);
        const uint16_t start = 0xFE80;  // wraps past FFFFh
        const std::string text = writeRecords(start, bytes, size);
        const ImageResult read = readImage(text, Rules::Strict);
        ASSERT_EQ(read.error.kind, ErrorKind::None) << formatError(read.error);
        EXPECT_TRUE(read.image.ended);
        EXPECT_EQ(read.image.start, start);
        size_t loaded = 0;
        for (size_t a = 0; a < 0x10000; ++a) loaded += read.image.loaded[a];
        EXPECT_EQ(loaded, bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(read.image.memory[(start + i) & 0xFFFF], bytes[i]) << i;
        }
    }
}

TEST(HexLoaderLine, ReadsTheColumnsTheLoaderUses) {
    const ParsedLine upper = parseLine(":030030000200309B", 1);
    ASSERT_TRUE(upper.record);
    EXPECT_EQ(upper.record->count, 3);
    EXPECT_EQ(upper.record->address, 0x0030);
    EXPECT_EQ(upper.record->addressText, "0030");
    EXPECT_EQ(upper.record->data, (std::vector<uint8_t>{0x02, 0x00, 0x30}));

    const ParsedLine lower = parseLine(":03a0bc0002ff3a00\r\n", 1);
    ASSERT_TRUE(lower.record);
    EXPECT_EQ(lower.record->address, 0xA0BC);
    EXPECT_EQ(lower.record->addressText, "a0bc");
    EXPECT_EQ(lower.record->data, (std::vector<uint8_t>{0x02, 0xFF, 0x3A}));

    // Neither the type nor the checksum is examined, nor is anything after the data.
    for (const char* line : {":0300300002003000", ":03003001020030", ":030030zz020030!!"}) {
        const ParsedLine p = parseLine(line, 1);
        ASSERT_TRUE(p.record) << line;
        EXPECT_EQ(p.record->data, (std::vector<uint8_t>{0x02, 0x00, 0x30})) << line;
    }

    // A count of 00 ends the load; nothing past the count is needed.
    const ParsedLine end = parseLine(":00000001FF", 1);
    ASSERT_TRUE(end.record);
    EXPECT_EQ(end.record->count, 0);
    EXPECT_TRUE(end.record->data.empty());
    const ParsedLine bareEnd = parseLine(":00", 1);
    ASSERT_TRUE(bareEnd.record);
    EXPECT_EQ(bareEnd.record->count, 0);
    EXPECT_EQ(bareEnd.record->addressText, "");
}

TEST(HexLoaderLine, MalformedLinesGiveAPreciseError) {
    struct Bad {
        const char* line;
        ErrorKind kind;
        std::string message;  // for line number 3
    };
    const std::string format = "Formato fora dos Padrões!\n\rComando Abortado";
    const std::string shorter = "Linha 3: registro mais curto que o número de bytes indicado";
    const Bad cases[] = {
        {"", ErrorKind::MissingRecordMark, format},
        {"\r\n", ErrorKind::MissingRecordMark, format},
        {" :030030000200309B", ErrorKind::MissingRecordMark, format},
        {":", ErrorKind::MissingCount, "Linha 3: registro sem o número de bytes"},
        {":0", ErrorKind::MissingCount, "Linha 3: registro sem o número de bytes"},
        {":0G0030000200309B", ErrorKind::NotHexDigit,
         "Linha 3: caractere não hexadecimal na coluna 3"},
        {":030030000200", ErrorKind::ShorterThanCount, shorter},
        {":0300300002003", ErrorKind::ShorterThanCount, shorter},
        {":03", ErrorKind::ShorterThanCount, shorter},
        {":03003G000200309B", ErrorKind::NotHexDigit,
         "Linha 3: caractere não hexadecimal na coluna 7"},
        {":0300300002 0309B", ErrorKind::NotHexDigit,
         "Linha 3: caractere não hexadecimal na coluna 12"},
    };
    for (const Bad& c : cases) {
        const ParsedLine p = parseLine(c.line, 3);
        EXPECT_FALSE(p.record) << c.line;
        EXPECT_EQ(p.error.kind, c.kind) << c.line;
        EXPECT_EQ(p.error.line, 3) << c.line;
        EXPECT_EQ(formatError(p.error), c.message) << c.line;
    }
}

TEST(HexImage, LoadsLikeTheLoader) {
    // A wrong checksum (9C) is accepted; the end record stops the reading,
    // so the garbage after it is never looked at.
    const std::string text =
        ":030030000200309C\r\n:02004000E4F5FF\r\n:00000001FF\r\nnot a record\r\n";
    const ImageResult read = readImage(text);
    ASSERT_EQ(read.error.kind, ErrorKind::None) << formatError(read.error);
    EXPECT_TRUE(read.image.ended);
    EXPECT_EQ(read.image.start, 0x0030);
    EXPECT_EQ(read.image.memory[0x30], 0x02);
    EXPECT_EQ(read.image.memory[0x32], 0x30);
    EXPECT_EQ(read.image.memory[0x41], 0xF5);
    EXPECT_FALSE(read.image.loaded[0x33]);
    EXPECT_EQ(read.image.dataBytes, 5u);

    // The strict rules find the wrong sum.
    const ImageResult checked = readImage(text, Rules::Strict);
    EXPECT_EQ(checked.error.kind, ErrorKind::BadChecksum);
    EXPECT_EQ(checked.error.line, 1);
    EXPECT_EQ(formatError(checked.error), "Linha 1: soma de verificação errada: 9C, esperada 9B");
}

TEST(HexImage, StopsAtTheFirstBadLineKeepingWhatCameBefore) {
    const ImageResult blank = readImage(":01003000E4EB\r\n\r\n:00000001FF");
    EXPECT_EQ(blank.error.kind, ErrorKind::MissingRecordMark);
    EXPECT_EQ(blank.error.line, 2);
    EXPECT_EQ(blank.image.memory[0x30], 0xE4);
    EXPECT_FALSE(blank.image.ended);

    const ImageResult shortLine = readImage(":01003000E4EB\n:020031\n");
    EXPECT_EQ(formatError(shortLine.error),
              "Linha 2: registro mais curto que o número de bytes indicado");

    // No end record: the file simply ends.
    const ImageResult open = readImage(":01003000E4EB\r\n");
    EXPECT_EQ(open.error.kind, ErrorKind::None);
    EXPECT_FALSE(open.image.ended);
}

// An independent reader, srec_cat, sees the same bytes in a written file.
TEST(HexFiles, WrittenFileAgreesWithSrecCat) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("ktx_hex_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto hexPath = dir / "prog.hex";
    const auto binPath = dir / "prog.bin";
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA5 ^ (i * 3));
    std::ofstream(hexPath, std::ios::binary) << writeProgram(0x0040, bytes);

    const ImageResult back = readImageFile(hexPath.string(), Rules::Strict);
    ASSERT_EQ(back.error.kind, ErrorKind::None) << formatError(back.error);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.image.memory.begin() + 0x40));
    EXPECT_EQ(readImageFile((dir / "missing.hex").string()).error.kind, ErrorKind::CannotOpen);

    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "srec_cat not installed";
    }
    const std::string command =
        "srec_cat '" + hexPath.string() + "' -Intel -o '" + binPath.string() + "' -Binary";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(binPath, std::ios::binary);
    const std::vector<uint8_t> binary{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
    std::vector<uint8_t> expected(0x40 + bytes.size(), 0);  // the binary starts at address 0
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 0x40);
    EXPECT_EQ(binary, expected);
    std::filesystem::remove_all(dir);
}

// ---- The strict rules of the tools ----

namespace {

struct StrictCase {
    std::string name;
    std::string text;
    ErrorKind kind;       // None: the text is accepted
    int line;             // the refused line
    std::string message;  // describe() of the error
};

const StrictCase kStrictCases[] = {
    {"GoodWithEndRecord", ":030030000200309B\n:00000001FF\n", ErrorKind::None, 0, ""},
    {"NoRecordMark", "030030000200309B\n", ErrorKind::MissingRecordMark, 1,
     "a linha não começa com ':'"},
    {"NotHex", ":0300300002003X9B\n", ErrorKind::NotHexDigit, 1,
     "caractere não hexadecimal na coluna 15"},
    {"OddDigits", ":030030000200309\n", ErrorKind::OddDigits, 1,
     "número ímpar de dígitos hexadecimais"},
    {"CountLongerThanLine", ":0300300002009B\n", ErrorKind::CountMismatch, 1,
     "a contagem de bytes (03) não confere com o tamanho da linha"},
    {"WrongChecksum", ":030030000200309C\n", ErrorKind::BadChecksum, 1,
     "soma de verificação errada: 9C, esperada 9B"},
    {"ExtendedAddressNotZero", ":030030000200309B\n:020000040001F9\n", ErrorKind::AddressAbove64K,
     2, "endereço acima de 64 KB (registro do tipo 04)"},
    {"UnknownType", ":030030000200309B\n:00000007F9\n", ErrorKind::UnknownType, 2,
     "tipo de registro desconhecido: 07"},
    {"TooShort", ":FF\n", ErrorKind::TooShort, 1, "registro curto demais"},
    {"BlankLinesAndZeroExtendedAddress", "\n  \n:020000040000FA\r\n:01003000E4EB\r\n:00000001FF",
     ErrorKind::None, 0, ""},
    {"StartAddressRecordIgnored", ":0400000500000030C7\n:01003000E4EB\n:00000001FF\n",
     ErrorKind::None, 0, ""},
};

class HexStrict : public ::testing::TestWithParam<StrictCase> {};

}  // namespace

TEST_P(HexStrict, RefusesWhatIsWrongWithTheLineNumber) {
    const StrictCase& c = GetParam();
    const ImageResult r = readImage(c.text, Rules::Strict);
    EXPECT_EQ(r.error.kind, c.kind);
    if (c.kind == ErrorKind::None) {
        EXPECT_TRUE(r.image.ended);
        return;
    }
    EXPECT_EQ(r.error.line, c.line);
    EXPECT_EQ(describe(r.error), c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexStrict, ::testing::ValuesIn(kStrictCases),
                         ktx::testing::NameBy<StrictCase>{
                             [](const StrictCase& c) { return c.name; }});

TEST(HexStrict, LoadsDataRecordsAndStopsAtTheEndRecord) {
    const ImageResult r = readImage(
        ":030030000200309B\r\n"
        "\n"
        ":020000040000FA\n"
        ":01FFFF00E41D\n"
        ":00000001FF\n"
        ":01000000AA55\n",  // after the end record: not read
        Rules::Strict);
    ASSERT_EQ(r.error.kind, ErrorKind::None) << formatError(r.error);
    EXPECT_EQ(r.image.memory[0x30], 0x02);
    EXPECT_EQ(r.image.memory[0x31], 0x00);
    EXPECT_EQ(r.image.memory[0x32], 0x30);
    EXPECT_EQ(r.image.memory[0xFFFF], 0xE4);
    EXPECT_FALSE(r.image.loaded[0x0000]);
    EXPECT_EQ(r.image.dataBytes, 4u);
    EXPECT_EQ(r.image.start, 0x0030);
}

// The files that would put wrong bytes into the kit: the strict reader
// refuses each with its line and says why; what it accepts it loads whole.
class HexBadFiles : public ::testing::TestWithParam<ktx::testing::BadHexCase> {};

TEST_P(HexBadFiles, StrictReaderRefusesNamingTheLine) {
    const ktx::testing::BadHexCase& c = GetParam();
    const ImageResult r = readImage(c.text, Rules::Strict);
    if (c.strictLine == 0) {
        ASSERT_EQ(r.error.kind, ErrorKind::None) << formatError(r.error);
        EXPECT_TRUE(r.image.ended);
        // Every byte as the loader itself places it.
        const ImageResult loader = readImage(c.text, Rules::Loader);
        EXPECT_EQ(r.image.loaded, loader.image.loaded);
        EXPECT_EQ(r.image.memory, loader.image.memory);
        return;
    }
    EXPECT_EQ(r.error.line, c.strictLine);
    EXPECT_EQ(describe(r.error), c.strictMessage);
    EXPECT_EQ(formatError(r.error),
              "Linha " + std::to_string(c.strictLine) + ": " + c.strictMessage);
    EXPECT_EQ(describeInFile("p.hex", r.error),
              "p.hex: linha " + std::to_string(c.strictLine) + ": " + c.strictMessage);
    EXPECT_FALSE(r.image.ended);
    // Nothing of the refused line reached the image: 0000h (where a wrap or
    // a record type taken for data would land) is untouched.
    EXPECT_FALSE(r.image.loaded[0x0000]);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexBadFiles, ::testing::ValuesIn(ktx::testing::badHexCases()),
                         ktx::testing::NameBy<ktx::testing::BadHexCase>{
                             [](const ktx::testing::BadHexCase& c) { return c.name; }});

// The checksum the loader's reading leaves for whoever checks it: only where
// the type and the checksum are written in hex digits.
TEST(HexLoaderLine, KeepsTheWrittenChecksumForAChecker) {
    const ParsedLine wrong = parseLine(":01004100F5C8", 4);
    ASSERT_TRUE(wrong.record);
    EXPECT_EQ(formatError(checksumError(*wrong.record, 4)),
              "Linha 4: soma de verificação errada: C8, esperada C9");
    for (const char* line :
         {":01004100F5C9", ":01004100F5", ":01004100F5C", ":010041zzF5C8", ":00000001FE"}) {
        const ParsedLine p = parseLine(line, 1);
        ASSERT_TRUE(p.record) << line;
        EXPECT_EQ(checksumError(*p.record, 1).kind, ErrorKind::None) << line;
    }
}

// A file past the size limit is refused by its size, before a byte is read,
// and a stream (a pipe, a file that grows) is cut one byte past the limit.
TEST(HexFiles, LargerThanTheLimitIsRefused) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("ktx_hex_large_" + std::to_string(::getpid()) + ".hex");
    std::ofstream(path, std::ios::binary) << ":01004000E4DB\r\n:00000001FF\r\n";
    ASSERT_EQ(readImageFile(path.string(), Rules::Strict).error.kind, ErrorKind::None);
    std::filesystem::resize_file(path, kMaxFileSize + 1);  // sparse: costs nothing
    const ImageResult big = readImageFile(path.string(), Rules::Strict);
    EXPECT_EQ(big.error.kind, ErrorKind::TooLarge);
    EXPECT_EQ(describeInFile("big.hex", big.error),
              "big.hex: o arquivo é grande demais para um programa Intel HEX (mais de 16 MB)");
    std::filesystem::resize_file(path, kMaxFileSize);  // at the limit: read
    EXPECT_NE(readImageFile(path.string(), Rules::Strict).error.kind, ErrorKind::TooLarge);
    std::filesystem::remove(path);

    std::string text;
    std::istringstream fits(std::string(1000, 'x'));
    EXPECT_TRUE(readAtMost(fits, text, 1000));
    EXPECT_EQ(text.size(), 1000u);
    std::istringstream over(std::string(200000, 'x'));
    EXPECT_FALSE(readAtMost(over, text, 1000));
    EXPECT_LE(text.size(), 64u * 1024);  // stopped at the first chunk past the limit
}

// ---- Lines ----

TEST(HexLines, EndWithLfCrLfOrALoneCr) {
    LineReader lines(":01\r\n:02\n:03\r:04\r\n\r\n:05");
    std::vector<std::string> got;
    while (const auto l = lines.next()) got.emplace_back(*l);
    EXPECT_EQ(got, (std::vector<std::string>{":01", ":02", ":03", ":04", "", ":05"}));
    EXPECT_EQ(lines.lineNumber(), 6);

    LineReader tail(":01\r\n  \r\n\t\n");
    tail.next();
    EXPECT_TRUE(tail.restIsBlank());
    EXPECT_FALSE(LineReader(" x").restIsBlank());
}

TEST(HexLines, FirstLineAddressIsColumnsFourToSeven) {
    EXPECT_EQ(firstLineAddress(":10010000E4F5\r\n:00000001FF"), 0x0100);
    EXPECT_EQ(firstLineAddress(":02a0bc00"), 0xA0BC);
    EXPECT_EQ(firstLineAddress(":0201"), std::nullopt);
    EXPECT_EQ(firstLineAddress(":020G0000"), std::nullopt);
    EXPECT_EQ(firstLineAddress(""), std::nullopt);
}
