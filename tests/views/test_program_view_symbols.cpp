// The program memory view names operands: the 8051's registers and bits
// from the start, and the program's labels once the main window gives it
// the program's listing. The lines keep their 32 characters; a label at a
// listed address shows as an underlined address and in the hints.
#include <QHelpEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include "asm51/asm51.h"
#include "controls/vcl_label.h"
#include "tests/views/views_fixture.h"

namespace ktx::views::testing {
namespace {

// The program, assembled at 0200h:
//   0200 INICIO: MOV TMOD,#01     75 89 01
//   0203         SETB TR0         D2 8C
//   0205 LACO:   LCALL ATRASO     12 02 0C
//   0208         CPL P1.0         B2 90
//   020A         SJMP LACO        80 F9
//   020C ATRASO: DJNZ CONTA,ATRASO D5 30 FD
//   020F         RET              22
const char* const kSource =
    "$NOMOD51\n"
    "CONTA   DATA 30H\n"
    "        ORG 0200H\n"
    "INICIO: MOV 89H,#01H\n"
    "        SETB 8CH\n"
    "LACO:   LCALL ATRASO\n"
    "        CPL 90H\n"
    "        SJMP LACO\n"
    "ATRASO: DJNZ CONTA,ATRASO\n"
    "        RET\n"
    "        END\n";

class ProgramViewSymbols : public KitWindowTest {
protected:
    ProgramViewSymbols() {
        asm51::Options options;
        options.readFile = [](const std::string& path) -> std::optional<std::string> {
            if (path == "prog.asm") return std::string(kSource);
            return std::nullopt;
        };
        assembled = asm51::assemble("prog.asm", options);
        EXPECT_EQ(assembled.errorCount, 0) << assembled.listing;
        const debuginfo::ListingRead got = debuginfo::readListing(assembled.listing);
        EXPECT_TRUE(got.info) << got.error;
        listing = got.info;
        for (const asm51::CodeBlock& b : assembled.code)
            for (size_t i = 0; i < b.bytes.size(); ++i) kit.memory()[b.address + i] = b.bytes[i];
    }

    // The listed lines without their trailing blanks, each checked to be 32
    // characters wide.
    QStringList lines() {
        QStringList out;
        for (int i = 0; i < ProgramView::kLines; ++i) {
            const QString l = program().Mm_MP->line(i);
            EXPECT_EQ(l.size(), 32) << i;
            out << l.trimmed();
        }
        return out;
    }

    asm51::Result assembled;
    std::shared_ptr<const debuginfo::ListingInfo> listing;
};

TEST_F(ProgramViewSymbols, RegistersAndBitsAreNamedWithoutAListing) {
    connectAndRead(0x0200);
    const QStringList l = lines();
    EXPECT_EQ(l[0], QStringLiteral("75 89 01 <=> MOV   TMOD,#01"));
    EXPECT_EQ(l[1], QStringLiteral("D2 8C    <=> SETB  TR0"));
    EXPECT_EQ(l[2], QStringLiteral("12 02 0C <=> LCALL 020C"));
    EXPECT_EQ(l[3], QStringLiteral("B2 90    <=> CPL   P1.0"));
    EXPECT_EQ(l[5], QStringLiteral("D5 30 FD <=> DJNZ  30,020C"));
    EXPECT_EQ(program().symbols(), nullptr);
    // The hint of a named line gives the instruction in numbers.
    EXPECT_EQ(program().lineHint(0), QStringLiteral("MOV   89,#01"));
    EXPECT_EQ(program().lineHint(2), QString());
}

TEST_F(ProgramViewSymbols, TheListingNamesTheLinesShownAtOnceAndKeepsTheCaret) {
    connectAndRead(0x0200);
    program().Mm_MP->setSelStart(ProgramView::kLineStride * 3 + 5);
    const QStringList addresses = addressLabels();
    program().setSymbols(listing);
    EXPECT_EQ(program().symbols(), listing);
    const QStringList l = lines();
    EXPECT_EQ(l[2], QStringLiteral("12 02 0C <=> LCALL ATRASO"));
    EXPECT_EQ(l[4], QStringLiteral("80 F9    <=> SJMP  LACO"));
    EXPECT_EQ(l[5], QStringLiteral("D5 30 FD <=> DJNZ  CONTA,ATRASO"));
    EXPECT_EQ(l[6], QStringLiteral("22       <=> RET"));
    EXPECT_EQ(addressLabels(), addresses);
    EXPECT_EQ(program().Mm_MP->SelStart(), ProgramView::kLineStride * 3 + 5);

    // A label at a listed address: underlined, and named in the hints.
    const auto& labels = program().Lbl_AddrMP;
    EXPECT_TRUE(labels[0]->font().underline());
    EXPECT_FALSE(labels[1]->font().underline());
    EXPECT_TRUE(labels[2]->font().underline());
    EXPECT_TRUE(labels[5]->font().underline());
    EXPECT_EQ(labels[0]->toolTip(), QStringLiteral("INICIO:\n") + ProgramView::cycleHint(2));
    EXPECT_EQ(labels[1]->toolTip(), ProgramView::cycleHint(1));
    EXPECT_EQ(program().lineLabels(2), QStringList{QStringLiteral("LACO")});
    EXPECT_EQ(program().lineHint(2), QStringLiteral("LACO:\nLCALL 020C"));
    EXPECT_EQ(program().lineHint(6), QString());

    // Taken back: the 8051's names only.
    program().setSymbols(nullptr);
    EXPECT_EQ(lines()[2], QStringLiteral("12 02 0C <=> LCALL 020C"));
    EXPECT_EQ(lines()[0], QStringLiteral("75 89 01 <=> MOV   TMOD,#01"));
    EXPECT_FALSE(labels[0]->font().underline());
    EXPECT_EQ(labels[0]->toolTip(), ProgramView::cycleHint(2));
}

// A window fetched later is named as it arrives; a line whose bytes are no
// longer the listing's names nothing of the program.
TEST_F(ProgramViewSymbols, LinesFetchedLaterAndLinesThatChanged) {
    connectAndRead(0x0000);
    program().setSymbols(listing);
    kit.memory()[0x0206] = 0x03;        // LCALL 030C now, not ATRASO
    program().SB_MP->setValue(0x0200);  // the list moves there
    ASSERT_EQ(addressLabels().front(), QStringLiteral("0200"));
    const QStringList l = lines();
    EXPECT_EQ(l[0], QStringLiteral("75 89 01 <=> MOV   TMOD,#01"));
    EXPECT_EQ(l[2], QStringLiteral("12 03 0C <=> LCALL 030C"));
    EXPECT_EQ(l[4], QStringLiteral("80 F9    <=> SJMP  LACO"));
    EXPECT_FALSE(program().Lbl_AddrMP[2]->font().underline());
    EXPECT_TRUE(program().lineLabels(2).isEmpty());
    // The view's own line maker is what a single record gives too.
    decoder::InstructionRecord r;
    r.address = 0x020A;
    r.length = 2;
    r.bytes = {0x80, 0xF9, 0x00};
    EXPECT_EQ(program().lineText(r), l[4].toStdString() + std::string(32 - l[4].size(), ' '));
}

TEST_F(ProgramViewSymbols, TheMouseOnALineShowsItsHint) {
    connectAndRead(0x0200);
    program().setSymbols(listing);
    ProgramMemo* memo = program().Mm_MP;
    window->show();
    const QRect line2 = memo->cursorRect(QTextCursor(memo->document()->findBlockByNumber(2)));
    QHelpEvent help(QEvent::ToolTip, line2.center(), memo->viewport()->mapToGlobal(line2.center()));
    QCoreApplication::sendEvent(memo->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("LACO:\nLCALL 020C"));
    QToolTip::hideText();
}

}  // namespace
}  // namespace ktx::views::testing
