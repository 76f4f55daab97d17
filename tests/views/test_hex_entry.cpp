// The hexadecimal entry fields in the real main window: what each key does
// to a field's text and caret, and what the field's change handler then
// writes to the kit, for the register fields, E_PC, E_DPTR and the RAM
// cells. The writes are recorded instead of sent: the exchanges themselves
// are tested byte for byte elsewhere.
#include <QClipboard>
#include <QScrollBar>

#include "controls/edit_byte_vn.h"
#include "controls/edit_word_vn.h"
#include "tests/common/test_names.h"
#include "tests/common/typing.h"
#include "tests/views/views_fixture.h"
#include "views/hex_entry.h"
#include "views/state_writer.h"

namespace ktx::views::testing {
namespace {

using ktx::testing::typeKeys;

// Records each write as "code=text" (registers), "Iaa m=vv" (internal
// cells) or "Eaaaa m=vv" (external cells), and answers like a kit that
// stores what it is sent.
class RecordingWriter : public StateWriter {
public:
    using StateWriter::StateWriter;
    QStringList writes;

    bool Edt_RegEsp(controls::TEditByteVN& field, bool* replied) override {
        if (deps_.state.Kit_Busy) return false;
        deps_.state.User_Typed = false;
        deps_.state.Entry_Text = field.text().toStdString();
        writes << hex2(field.EndByte) + QLatin1Char('=') + field.text();
        if (replied) *replied = true;
        return true;
    }
    link::Outcome writeIntCell(controls::TEditByteVN& cell, uint8_t mark, uint8_t value) override {
        writes << QStringLiteral("I%1 %2=%3")
                      .arg(hex2(unsigned(ram_.intRowAddress(0) + cell.EndByte)))
                      .arg(QChar(mark))
                      .arg(hex2(value));
        return link::Outcome::Ok;
    }
    link::Outcome writeExtCell(controls::TEditWordVN& cell, uint8_t mark, uint8_t value) override {
        writes << QStringLiteral("E%1 %2=%3")
                      .arg(hex4(unsigned(ram_.extRowAddress(0) + cell.EndWord)))
                      .arg(QChar(mark))
                      .arg(hex2(value));
        deps_.state.Entry_Text.clear();
        cell.setText(hex2(value));
        return link::Outcome::Ok;
    }
};

// The main window shown with its panels, on a kit that is never asked
// anything, its writes recorded.
class EntryWindow : public PeerWindowTest {
protected:
    EntryWindow() : writer(ViewDeps{state(), window->kit(), platform}, program(), regs(), ram()) {
        regs().writer = &writer;
        ram().writer = &writer;
        window->showPanels(true);
        window->show();
        QApplication::setActiveWindow(window.get());
        // The kit's last register image: DPTR ABCD.
        link::RegImage image;
        image.bytes[2] = 0xAB;
        image.bytes[3] = 0xCD;
        image.bytes[16] = 0x32;  // SP: the stack view lies inside the RAM view
        state().Kit_Busy = true;
        regs().showRegisters(image);
        // Internal rows from 30h, external rows from 0100h.
        for (int r = 0; r < RamViews::kIntRows; ++r)
            ram().showIntRow(r, uint8_t(0x30 + 8 * r), false);
        for (int r = 0; r < RamViews::kExtRows; ++r)
            ram().showExtRow(r, uint16_t(0x0100 + 8 * r), false);
        state().Kit_Busy = false;
    }
    ~EntryWindow() override {
        regs().writer = &window->stateWriter();
        ram().writer = &window->stateWriter();
    }

    // A field by the name the table gives it: a register field, or
    // "I<index>" / "E<index>" for a RAM cell.
    controls::VclEdit* field(const std::string& name) {
        const bool cell = name.size() > 1 && std::isdigit(static_cast<unsigned char>(name[1]));
        if (cell && name[0] == 'I') {
            const int i = std::stoi(name.substr(1));
            return ram().Edt_MRI[size_t(i / 8)][size_t(i % 8)];
        }
        if (cell && name[0] == 'E') {
            const int i = std::stoi(name.substr(1));
            return ram().Edt_MRE[size_t(i / 8)][size_t(i % 8)];
        }
        for (auto* f : {regs().E_Acum, regs().E_B, regs().E_SP, regs().E_SCON, regs().E_PC,
                        regs().E_DPTR, regs().E_T0H, regs().E_T0L, regs().E_T1H, regs().E_T1L})
            if (f->objectName().toStdString() == name) return f;
        return nullptr;
    }
    // Puts a text into a field as the kit would (no write), and the caret.
    void prepare(controls::VclEdit& f, const QString& text, int caret, bool selectAll) {
        state().Kit_Busy = true;
        f.setText(text);
        state().Kit_Busy = false;
        f.setFocus();
        f.setCursorPosition(caret);
        if (selectAll) f.selectAll();
    }
    // Leaves the focused field for the program view.
    void leave() { program().Mm_MP->setFocus(); }

    RecordingWriter writer;
};

struct EntryCase;
void PrintTo(const EntryCase& c, std::ostream* os);

struct EntryCase {
    const char* name;
    const char* field;                 // register field name, or I<index> / E<index> for a cell
    const char* text;                  // the field's text before the keys
    int caret;                         // the caret before the keys (-1: all text selected)
    const char* keys;                  // typed keys; a final '~' leaves the field
    const char* after;                 // the field's text afterwards
    int caretAfter;                    // its caret afterwards (-1: not looked at)
    QStringList writes;                // what was written, in order
    const char* focusAfter = nullptr;  // the field that has the focus at the end
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryRules : public EntryWindow, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryRules, KeysTextCaretAndWrites) {
    const EntryCase& c = GetParam();
    controls::VclEdit* f = field(c.field);
    ASSERT_NE(f, nullptr);
    prepare(*f, QString::fromLatin1(c.text), std::max(c.caret, 0), c.caret < 0);
    QString keys = QString::fromLatin1(c.keys);
    const bool leaves = keys.endsWith(QLatin1Char('~'));
    if (leaves) keys.chop(1);
    typeKeys(keys);
    if (leaves) leave();

    EXPECT_EQ(f->text(), QString::fromLatin1(c.after));
    if (c.caretAfter >= 0) {
        EXPECT_EQ(f->cursorPosition(), c.caretAfter);
    }
    EXPECT_EQ(writer.writes, c.writes);
    if (c.focusAfter) {
        EXPECT_EQ(QApplication::focusWidget(), field(c.focusAfter));
    }
    EXPECT_TRUE(peer.hostBytes().empty()) << "the kit was asked something";
}

// clang-format off
// Byte fields: E_B (F0h), E_Acum (E0h).
// Address fields: E_PC (7Ah, 10h), E_DPTR (its kit value is ABCD).
// Cells: I<index> at 30h + index, E<index> at 0100h + index.
INSTANTIATE_TEST_SUITE_P(
    , EntryRules,
    ::testing::Values(
        // ---- Two digits ----
        EntryCase{"FirstDigitOverwritesAndIsWritten", "E_B", "3A", 0, "b", "BA", 1, {"F0=BA"}},
        EntryCase{"SecondDigitKeepsTheCaretAtOne", "E_B", "3A", 0, "b7", "B7", 1,
                  {"F0=BA", "F0=B7"}},
        EntryCase{"FirstDigitOfTheAccumulator", "E_Acum", "12", 0, "3", "32", 1, {"E0=32"}},
        EntryCase{"SameDigitWritesNothing", "E_B", "3A", 1, "A", "3A", 1, {}},
        // A digit over the same digit leaves the flag set; the next digit's
        // shortened text ("A") must never reach the kit.
        EntryCase{"ShortenedTextIsNeverWritten", "E_B", "3A", 1, "A<5", "5A", 1, {"F0=5A"}},
        EntryCase{"SelectionReplacedThenCompletedOnLeaving", "E_B", "3A", -1, "4~", "04", 1,
                  {"F0=4"}},
        EntryCase{"BackspaceThenEscapeBringsTheTextBack", "E_B", "3A", 2, "\b\x1b", "3A", 0, {}},
        EntryCase{"EmptiedFieldLeftGetsItsTextBack", "E_B", "3A", 2, "\b\b~", "3A", 1, {}},
        EntryCase{"EnterInAnEmptyFieldGetsItsTextBack", "E_B", "3A", 2, "\b\b\r", "3A", -1, {}},
        EntryCase{"EnterCompletesWithALeadingZero", "E_B", "5", 1, "\r", "05", -1, {}},
        EntryCase{"KeysOtherThanDigitsChangeNothing", "E_B", "3A", 0, "g .-+zZ", "3A", 0, {}},
        EntryCase{"DigitIntoAShortTextIsInserted", "E_B", "5", 0, "7", "75", 1, {"F0=75"}},
        EntryCase{"EmptiedFieldRetypedIsWritten", "E_B", "3A", 2, "\b\b7~", "07", 1, {"F0=7"}},
        // ---- Four digits ----
        EntryCase{"AddressDigitOverwritesAtTheCaret", "E_PC", "1234", 1, "9", "1934", 2, {}},
        EntryCase{"FourthDigitWritesThePcEvenUnchanged", "E_PC", "1234", 3, "4", "1234", 3,
                  {"7A=1234", "10=1234"}},
        EntryCase{"FourDigitsTypedWriteThePcOnce", "E_PC", "0000", 0, "1234", "1234", 3,
                  {"7A=1234", "10=1234"}},
        EntryCase{"EnterInThePcCompletesAndWrites", "E_PC", "12", 2, "\r", "0012", 3,
                  {"7A=0012", "10=0012"}},
        EntryCase{"EscapeInThePcBringsTheLastFullText", "E_PC", "1234", 1, "99\x1b", "1934", -1,
                  {}},
        EntryCase{"PcLeftCompletesAndWritesNothing", "E_PC", "1234", 4, "\b\b\b\b5~", "0005",
                  1, {}},
        // DPTR takes no typing: its field shows only what the kit holds.
        EntryCase{"DigitsTypedInDptrNeverShow", "E_DPTR", "ABCD", 0, "12", "ABCD", 0, {}},
        EntryCase{"EnterInDptrShowsTheKitsValue", "E_DPTR", "ABCD", 0, "12\r", "ABCD", -1, {}},
        EntryCase{"LeavingDptrShowsTheKitsValue", "E_DPTR", "ABCD", 0, "12~", "ABCD", -1, {}},
        // ---- RAM cells ----
        EntryCase{"CellFirstDigitMarkHigh", "I0", "12", 0, "A", "A2", 1, {"I30 w=A2"}, "I0"},
        EntryCase{"CellSecondDigitMarkLowAndNextCell", "I0", "12", 0, "A5", "A5", -1,
                  {"I30 w=A2", "I30 W=A5"}, "I1"},
        EntryCase{"LastInternalCellKeepsTheFocus", "I47", "00", 1, "7", "07", 1, {"I5F W=07"},
                  "I47"},
        EntryCase{"CellRowEndGoesToTheNextRow", "I7", "00", 1, "1", "01", -1, {"I37 W=01"}, "I8"},
        EntryCase{"ExternalCellMarks", "E0", "12", 0, "A5", "A5", -1,
                  {"E0100 w=A2", "E0100 W=A5"}, "E1"},
        EntryCase{"LastExternalCellKeepsTheFocus", "E71", "00", 1, "9", "09", 1,
                  {"E0147 W=09"}, "E71"},
        EntryCase{"ExternalSameDigitWritesNothing", "E3", "12", 1, "2", "12", -1, {}, "E4"}),
    ::ktx::testing::NameBy<EntryCase>{[](const EntryCase& c) { return std::string(c.name); }});
// clang-format on

// A paste never brings anything but hexadecimal digits into a field; a
// paste of a number counts as typed and is written like one.
TEST_F(EntryWindow, PastedTextIsRefusedUnlessItIsANumber) {
    controls::VclEdit* b = field("E_B");
    prepare(*b, QStringLiteral("3A"), 0, true);
    QApplication::clipboard()->setText(QStringLiteral("Zq"));
    b->paste();
    EXPECT_EQ(b->text(), QStringLiteral("3A"));
    EXPECT_TRUE(writer.writes.isEmpty());

    b->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("5c"));
    b->paste();
    EXPECT_EQ(b->text(), QStringLiteral("5C"));
    EXPECT_EQ(writer.writes, QStringList{QStringLiteral("F0=5C")});

    // Typed lower-case digits show as capitals too.
    prepare(*b, QStringLiteral("3A"), 0, false);
    typeKeys(QStringLiteral("e"));
    EXPECT_EQ(b->text(), QStringLiteral("EA"));
}

// A dialog's field follows the same discipline with a remembered text of
// its own, overwriting the four-digit way also at two digits, its width
// changing with the memory it asks about.
TEST_F(EntryWindow, DialogFieldsKeepTheirOwnMemory) {
    std::string remembered;
    bool typed = false;
    int caret = 0;
    const HexEntry dialog(HexEntry::Memory{remembered, typed, caret});
    controls::TEditWordVN address;
    dialog.attach(address, 4, HexEntry::Overwrite::FourDigit);
    address.setText(QStringLiteral("1234"));
    address.setCursorPosition(1);
    auto type = [&address](char c) {
        ktx::testing::pressKey(int(QChar::fromLatin1(c).toUpper().unicode()),
                               QString(QChar::fromLatin1(c)), Qt::NoModifier, &address);
    };
    type('9');
    EXPECT_EQ(address.text(), QStringLiteral("1934"));
    EXPECT_EQ(remembered, "1234");
    EXPECT_TRUE(typed);

    // The internal memory chosen: two digits, still overwritten in place.
    address.setMaxLength(2);
    address.setText(QStringLiteral("12"));
    address.setCursorPosition(0);
    type('5');
    EXPECT_EQ(address.text(), QStringLiteral("52"));
    EXPECT_EQ(remembered, "12");
    type('\x1b');
    EXPECT_EQ(address.text(), QStringLiteral("12"));
    // The main window's remembered text is not the dialog's.
    EXPECT_NE(state().Entry_Text, remembered);
}

// The arrow keys move between the cells and scroll the window at its
// edges; the key is consumed even where nothing can move.
TEST_F(EntryWindow, ArrowKeysMoveBetweenCells) {
    struct Move {
        const char* from;
        int caret;
        const char* keys;
        const char* to;
        int caretAfter;
    };
    const Move moves[] = {
        {"I0", 1, ">", "I1", -1}, {"I7", 1, ">", "I8", -1},  {"I1", 0, "<", "I0", 1},
        {"I8", 0, "<", "I7", 1},  {"I9", 1, "{", "I1", 1},   {"I1", 0, "}", "I9", 0},
        {"I0", 0, ">", "I0", 1},  // Right with the caret at 0 moves inside the cell
        {"I1", 2, "<", "I1", 1},  // Left after a digit moves inside the cell
        {"E8", 1, "{", "E0", 1},  {"E63", 1, "}", "E71", 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::string(m.from) + " " + m.keys);
        controls::VclEdit* f = field(m.from);
        prepare(*f, QStringLiteral("12"), m.caret, false);
        typeKeys(QString::fromLatin1(m.keys));
        controls::VclEdit* to = field(m.to);
        EXPECT_EQ(QApplication::focusWidget(), to);
        EXPECT_FALSE(to->hasSelectedText());
        if (m.caretAfter >= 0) {
            EXPECT_EQ(to->cursorPosition(), m.caretAfter);
        }
    }
    EXPECT_TRUE(writer.writes.isEmpty());
}

}  // namespace
}  // namespace ktx::views::testing
