// A load, its verify and the saves through the real main window on the
// virtual kit: what the kit holds, what the views show, what the files say.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/captions.h"
#include "app/connection.h"
#include "app/router.h"
#include "asm51/asm51.h"
#include "controls/edit_byte_vn.h"
#include "controls/vcl_edit.h"
#include "controls/vcl_label.h"
#include "debuginfo/listing.h"
#include "isa51/decoder/decoder.h"
#include "isa51/isa51.h"
#include "tests/common/bad_hex_cases.h"
#include "tests/common/test_names.h"
#include "tests/views/views_fixture.h"
#include "transfer/hex.h"
#include "transfer/ui/save_prog.h"

namespace ktx::views::testing {
namespace {

namespace c = app::captions;

// A program of real instructions at 0100h: a loop that counts on P1, with
// instructions of every length.
const std::vector<uint8_t> kProgram = {
    0x75, 0x90, 0x00,  // 0100 MOV   P1,#00
    0x78, 0x10,        // 0103 MOV   R0,#10
    0x05, 0x90,        // 0105 INC   P1
    0xD8, 0xFC,        // 0107 DJNZ  R0,0105
    0xE4,              // 0109 CLR   A
    0x12, 0x01, 0x20,  // 010A LCALL 0120
    0x80, 0xF1,        // 010D SJMP  0100
    0x00,              // 010F NOP
};

class TransferOnTheKit : public KitWindowTest {
protected:
    TransferOnTheKit() {
        connectKit();
        EXPECT_TRUE(window->connection().Conect_KTX_5170());
        platform.clearRecord();
    }
    QString writeFile(const QString& name, const std::string& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return path;
    }
    static std::string readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    void load(const QString& path) {
        platform.answerOpenFile(path);
        window->router().route(c::kCarregar.toString(), nullptr);
    }
    void save(uint16_t first, uint16_t last, const QString& path, int filter) {
        platform.answerModal([first, last](QDialog& d) {
            auto& dialog = dynamic_cast<transfer::TSaveProg&>(d);
            dialog.Ender_INI->setText(hex4(first));
            dialog.Ender_FIM->setText(hex4(last));
            dialog.Button1->click();
            return dialog.result();
        });
        platform.answerSaveFile(platform::SaveChoice{path, filter});
        window->router().route(c::kSalvar.toString(), nullptr);
    }
    QString status() {
        auto* label = window->StatusBar1->findChild<QLabel*>(QStringLiteral("TransferStatus"));
        return label ? label->text() : QString();
    }

    QTemporaryDir dir;
};

TEST_F(TransferOnTheKit, LoadVerifiesAndShowsTheProgramAtItsStart) {
    load(writeFile("p.hex", ktx::hex::writeRecords(0x0100, kProgram, 16)));
    EXPECT_TRUE(platform.messages().isEmpty()) << platform.messages().join("|").toStdString();
    for (size_t i = 0; i < kProgram.size(); ++i) ASSERT_EQ(kit.memory()[0x0100 + i], kProgram[i]);
    EXPECT_EQ(status(), QStringLiteral("Carregado e verificado: p.hex (16 bytes)"));
    EXPECT_EQ(regs().E_PC->text(), QStringLiteral("0100"));
    EXPECT_EQ(kit.cpu().pc(), 0x0100);
    EXPECT_EQ(addressLabels().front(), QStringLiteral("0100"));
    EXPECT_EQ(addressLabels()[1], QStringLiteral("0103"));
    EXPECT_FALSE(state().Kit_Busy);
    EXPECT_TRUE(linkUp());
}

TEST_F(TransferOnTheKit, SavedHexLoadsBackUnchanged) {
    load(writeFile("p.hex", ktx::hex::writeRecords(0x0100, kProgram, 16)));
    const QString saved = dir.filePath("q");
    save(0x0100, 0x010F, saved, 1);
    EXPECT_EQ(status(), QStringLiteral("Salvo! %1.HEX").arg(saved));
    const std::string text = readFile(saved + ".HEX");
    EXPECT_EQ(text, ktx::hex::writeProgram(0x0100, kProgram));

    for (size_t i = 0; i < kProgram.size(); ++i) kit.memory()[0x0100 + i] = 0;
    load(saved + ".HEX");
    EXPECT_TRUE(platform.messages().isEmpty()) << platform.messages().join("|").toStdString();
    for (size_t i = 0; i < kProgram.size(); ++i) ASSERT_EQ(kit.memory()[0x0100 + i], kProgram[i]);
    EXPECT_EQ(status(), QStringLiteral("Carregado e verificado: q.HEX (16 bytes)"));
}

TEST_F(TransferOnTheKit, SavedSourceHasOneLinePerInstructionAndAssemblesBack) {
    poke(0x0100, {0x75, 0x90, 0x00, 0x78, 0x10, 0x05, 0x90, 0xD8, 0xFC, 0xE4, 0x12, 0x01, 0x20,
                  0x80, 0xF1, 0x00});
    const QString path = dir.filePath("p.asm");
    save(0x0100, 0x010F, path, 1);
    std::string expected = decoder::sourceHeader(0x0100);
    for (uint16_t a = 0x0100; a <= 0x010F;) {
        decoder::InstructionRecord r;
        r.address = a;
        r.length = isa::instruction(kit.memory()[a]).length;
        for (int k = 0; k < r.length; ++k) r.bytes[size_t(k)] = kit.memory()[uint16_t(a + k)];
        expected += decoder::sourceLine(r);
        a = uint16_t(a + r.length);
    }
    EXPECT_EQ(readFile(path), expected + decoder::sourceTrailer());
    EXPECT_NE(readFile(path).find("MOV   90H,#00H                  ; [0100]\r\n"),
              std::string::npos);
    EXPECT_NE(readFile(path).find("DJNZ  R0,0105H                  ; [0107]\r\n"),
              std::string::npos);
    EXPECT_NE(readFile(path).find("LCALL 0120H                     ; [010A]\r\n"),
              std::string::npos);
}

// With the program's listing given to the program view, the saved source
// keeps the program's labels and names the registers, and assembles back.
TEST_F(TransferOnTheKit, SavedSourceKeepsTheLabelsOfTheProgramViewsListing) {
    const std::string source =
        "$NOMOD51\n"
        "        ORG 0100H\n"
        "INICIO: MOV 90H,#0\n"
        "        MOV R0,#10H\n"
        "LACO:   INC 90H\n"
        "        DJNZ R0,LACO\n"
        "        CLR A\n"
        "        LCALL SUB\n"
        "        SJMP INICIO\n"
        "        NOP\n"
        "        ORG 0120H\n"
        "SUB:    RET\n"
        "        END\n";
    asm51::Options options;
    options.readFile = [&](const std::string& path) -> std::optional<std::string> {
        if (path == "prog.asm") return source;
        return std::nullopt;
    };
    const asm51::Result r = asm51::assemble("prog.asm", options);
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    for (const asm51::CodeBlock& b : r.code)
        for (size_t i = 0; i < b.bytes.size(); ++i) kit.memory()[b.address + i] = b.bytes[i];
    ASSERT_EQ(std::vector<uint8_t>(kit.memory().begin() + 0x0100, kit.memory().begin() + 0x0110),
              kProgram);
    const debuginfo::ListingRead listing = debuginfo::readListing(r.listing);
    ASSERT_TRUE(listing.info) << listing.error;
    program().setSymbols(listing.info);

    const QString path = dir.filePath("p.asm");
    save(0x0100, 0x010F, path, 1);
    const std::string text = readFile(path);
    for (const char* expected :
         {"P1      DATA    90H\r\n", "SUB     CODE    0120H\r\n", "INICIO:\r\n", "LACO:\r\n",
          "MOV   P1,#00H                   ; [0100]\r\n",
          "DJNZ  R0,LACO                   ; [0107]\r\n",
          "LCALL SUB                       ; [010A]\r\n",
          "SJMP  INICIO                    ; [010D]\r\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    options.readFile = [&](const std::string& p) -> std::optional<std::string> {
        if (p == "prog.asm") return text;
        return std::nullopt;
    };
    const asm51::Result again = asm51::assemble("prog.asm", options);
    ASSERT_EQ(again.errorCount, 0) << again.listing;
    ASSERT_EQ(again.code.size(), 1u);
    EXPECT_EQ(again.code[0].address, 0x0100);
    EXPECT_EQ(again.code[0].bytes, kProgram);
}

TEST_F(TransferOnTheKit, AMalformedLineLeavesWhatCameBeforeAndTheLinkUp) {
    load(writeFile("bad.hex", ":02010000E4F524\r\n:02010200FF\r\n:00000001FF\r\n"));
    EXPECT_EQ(platform.messages(),
              QStringList{QString::fromUtf8(
                  "Linha 2: registro mais curto que o número de bytes indicado")});
    EXPECT_EQ(kit.memory()[0x0100], 0xE4);
    EXPECT_EQ(kit.memory()[0x0101], 0xF5);
    EXPECT_EQ(kit.memory()[0x0102], 0x00);
    EXPECT_TRUE(window->ComPort1.isOpen());
    EXPECT_FALSE(state().Kit_Busy);
    // The kit takes commands again: the next load goes through.
    platform.clearRecord();
    load(writeFile("good.hex", ":0101020022DA\r\n:00000001FF\r\n"));
    EXPECT_TRUE(platform.messages().isEmpty());
    EXPECT_EQ(kit.memory()[0x0102], 0x22);
}

// The files that would put wrong bytes into the kit, through the menu's
// load on the virtual kit: a refusal or an unanswered question leaves every
// byte of the kit and its program counter as they were; what the window
// takes lands in the kit as the kit's loader reads it, and is verified.
class BadFilesThroughTheWindow : public TransferOnTheKit,
                                 public ::testing::WithParamInterface<ktx::testing::BadHexCase> {
protected:
    void expectLoadedAsTheLoaderReads(const std::string& text) {
        const ktx::hex::ImageResult want = ktx::hex::readImage(text, ktx::hex::Rules::Loader);
        ASSERT_EQ(want.error.kind, ktx::hex::ErrorKind::None);
        for (size_t a = 0; a < 0x10000; ++a) {
            ASSERT_EQ(kit.memory()[a], want.image.loaded[a] ? want.image.memory[a] : kFill)
                << "at " << a;
        }
        if (want.image.dataBytes == 0) {
            EXPECT_EQ(status(), QStringLiteral("Carregado: p.hex (0 bytes)"));
        } else {
            EXPECT_TRUE(status().startsWith(QStringLiteral("Carregado e verificado: p.hex")))
                << status().toStdString();
        }
    }
    static constexpr uint8_t kFill = 0x5A;
};

TEST_P(BadFilesThroughTheWindow, RefusesOrAsksBeforeSendingElseLoadsAsTheLoaderReads) {
    const ktx::testing::BadHexCase& c = GetParam();
    kit.memory().fill(kFill);
    const auto before = kit.memory();
    const uint16_t pcBefore = kit.cpu().pc();
    const QString path = writeFile("p.hex", c.text);
    const QString named = QString::fromStdString(c.windowMessage);
    load(path);
    switch (c.window) {
        case ktx::testing::WindowLoad::Refuses:
            EXPECT_EQ(platform.messages(), QStringList{named});
            EXPECT_EQ(
                status(),
                QStringLiteral("Carga recusada na linha %1; nada foi enviado").arg(c.windowLine));
            EXPECT_TRUE(kit.memory() == before);
            EXPECT_EQ(kit.cpu().pc(), pcBefore);
            break;
        case ktx::testing::WindowLoad::Asks: {
            // Unanswered (the question's Escape): "Não".
            ASSERT_EQ(platform.messages().size(), 1);
            EXPECT_TRUE(platform.messages()[0].startsWith(named + u'\n'))
                << platform.messages()[0].toStdString();
            EXPECT_EQ(status(), QStringLiteral("Carga cancelada; nada foi enviado"));
            EXPECT_TRUE(kit.memory() == before);
            EXPECT_EQ(kit.cpu().pc(), pcBefore);
            // "Sim": the file goes in as the loader reads it, and verifies.
            platform.clearRecord();
            platform.answerMessage(0);
            load(path);
            EXPECT_EQ(platform.messages().size(), 1);
            expectLoadedAsTheLoaderReads(c.text);
            break;
        }
        case ktx::testing::WindowLoad::Loads:
            EXPECT_TRUE(platform.messages().isEmpty())
                << platform.messages().join("|").toStdString();
            expectLoadedAsTheLoaderReads(c.text);
            break;
    }
    EXPECT_TRUE(window->ComPort1.isOpen());
    EXPECT_FALSE(state().Kit_Busy);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFilesThroughTheWindow,
                         ::testing::ValuesIn(ktx::testing::badHexCases()),
                         ktx::testing::NameBy<ktx::testing::BadHexCase>{
                             [](const ktx::testing::BadHexCase& c) { return c.name; }});

}  // namespace
}  // namespace ktx::views::testing
