// kit51's times and scripted actions as read from the user's text: what each
// line means, and the message for each fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_file.h"
#include "kit51/board_script.h"
#include "tests/common/test_names.h"

namespace ktx::kit {
namespace {

// The text is what a user would type as a time. The count expected rests on 921600 cycles a
// second, so 500ms is 0.5 x 921600 = 460800.
struct DurationCase {
    std::string text;
    std::optional<uint64_t> cycles;  // nothing: no time
};

// GoogleTest takes no empty test name, so the case with no text is given a word of its own.
std::string durationName(const DurationCase& c) {
    return ::ktx::testing::identifier(c.text.empty() ? "empty" : c.text);
}

class Duration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Duration, IsReadInMachineCycles) {
    // Compares optionals, so a refused text (no value) stays distinct from a time of zero cycles.
    // Fractions go to the nearest cycle: 250us is 230.4 and gives 230, 0,001ms is 0.9216 and gives
    // 1.
    EXPECT_EQ(parseDuration(GetParam().text), GetParam().cycles);
}

// 921600 machine cycles a second (11.0592 MHz / 12).
INSTANTIATE_TEST_SUITE_P(
    Kit51Script, Duration,
    ::testing::Values(DurationCase{"500ms", 460800}, DurationCase{"2s", 1843200},
                      DurationCase{"1,5s", 1382400}, DurationCase{"1.5s", 1382400},
                      DurationCase{"120000c", 120000}, DurationCase{"250us", 230},
                      DurationCase{"250µs", 230}, DurationCase{"30MS", 27648},
                      DurationCase{"0,001ms", 1}, DurationCase{"1,5c", std::nullopt},
                      DurationCase{"500", std::nullopt}, DurationCase{"ms", std::nullopt},
                      DurationCase{"5m", std::nullopt}, DurationCase{"5 s", std::nullopt},
                      DurationCase{"-5s", std::nullopt}, DurationCase{"1,s", std::nullopt},
                      DurationCase{"", std::nullopt}),
    ::ktx::testing::NameBy<DurationCase>{durationName});

// A case has one of three outcomes: an error part, an action, or neither for a line that is
// accepted and does nothing. The test looks at the error first, so an action beside it would go
// unchecked.
struct LineCase {
    std::string name;
    std::string line;
    // The action expected, written back as "at kind name hold frequency
    // count text"; empty for a line with no action.
    std::string action;
    std::string error;  // a part of the error, when the line is faulty
};

std::string lineName(const LineCase& c) {
    return c.name;
}

// There is no default case, so a compiler that warns about switches can point at a kind not listed
// here. The "?" for such a value matches no expected text, and the case fails.
const char* kindWord(ActionKind k) {
    switch (k) {
        case ActionKind::Key:
            return "Key";
        case ActionKind::Push:
            return "Push";
        case ActionKind::Close:
            return "Close";
        case ActionKind::Open:
            return "Open";
        case ActionKind::PulsesStart:
            return "PulsesStart";
        case ActionKind::PulsesStop:
            return "PulsesStop";
        case ActionKind::Type:
            return "Type";
    }
    return "?";
}

// Joins six fields and the kind into one string, so a single comparison covers them all. Empty
// fields keep their separators: an action without text ends in a space, and one without a name has
// two spaces after its kind. The where field is left out and compared separately.
std::string describe(const ScriptAction& a) {
    std::string text;
    // The bytes must be unsigned: where char is signed, one from 0x80 up would be negative and
    // print as FFFFFFxx, cut short by the buffer.
    for (unsigned char c : a.text) {
        if (c >= 0x20 && c < 0x7F) {
            text += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            text += buf;
        }
    }
    char freq[32];
    // %g writes no trailing zeros, so 2kHz reads back as 2000, 2,5 as 2.5 and an unused frequency
    // as 0. From 1000000 on it would switch to exponent form.
    std::snprintf(freq, sizeof freq, "%g", a.frequency);
    return std::to_string(a.at) + " " + kindWord(a.kind) + " " + a.name + " " +
           std::to_string(a.hold) + " " + freq + " " + std::to_string(a.count) + " " + text;
}

class ScriptLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLine, GivesItsActionOrItsFault) {
    const LineCase& c = GetParam();
    const ScriptResult r = parseScriptLine(c.line, "roteiro.txt, linha 7");
    if (!c.error.empty()) {
        // A faulty line must give no action at all, not a half-filled one beside the message.
        EXPECT_EQ(r.actions.size(), 0u);
        // rfind with position 0 matches only at the start, so the place handed to the parser must
        // come first in the message, followed by a colon and a space.
        EXPECT_EQ(r.error.rfind("roteiro.txt, linha 7: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        return;
    }
    ASSERT_EQ(r.error, "");
    if (c.action.empty()) {
        EXPECT_EQ(r.actions.size(), 0u);
        return;
    }
    // Has to be an ASSERT: the lines below index the first action, which an empty list does not
    // have.
    ASSERT_EQ(r.actions.size(), 1u);
    // For "0,5s aperta INT0 50ms", the time is 0.5 x 921600 = 460800 and the hold 0.05 x 921600 =
    // 46080, hence "460800 Push INT0 46080 0 0 ".
    EXPECT_EQ(describe(r.actions[0]), c.action);
    EXPECT_EQ(r.actions[0].where, "roteiro.txt, linha 7");
}

// Holds default to 30 ms = 27648 cycles.
INSTANTIATE_TEST_SUITE_P(
    Kit51Script, ScriptLine,
    ::testing::Values(
        LineCase{"KeyWithDefaultHold", "100ms tecla 5", "92160 Key 5 27648 0 0 ", ""},
        LineCase{"KeyWithHold", "  1s\tTECLA a 100ms ", "921600 Key a 92160 0 0 ", ""},
        LineCase{"KeyHashIsAKey", "100ms tecla #", "92160 Key # 27648 0 0 ", ""},
        LineCase{"KeyHashThenComment", "100ms tecla # #o # vale F", "92160 Key # 27648 0 0 ", ""},
        LineCase{"KeyQuotedHash", "100ms tecla \"#\"", "92160 Key # 27648 0 0 ", ""},
        LineCase{"PushWithHold", "0,5s aperta INT0 50ms", "460800 Push INT0 46080 0 0 ", ""},
        LineCase{"CloseByPin", "10c fecha P0.3 # chave", "10 Close P0.3 0 0 0 ", ""},
        LineCase{"Open", "2s abre INT1", "1843200 Open INT1 0 0 0 ", ""},
        LineCase{"PulsesWithCount", "1s pulsos T0 2kHz 10", "921600 PulsesStart T0 0 2000 10 ", ""},
        LineCase{"PulsesWithoutEnd", "1s pulsos T1 2,5", "921600 PulsesStart T1 0 2.5 0 ", ""},
        LineCase{"PulsesStop", "3s para T0", "2764800 PulsesStop T0 0 0 0 ", ""},
        LineCase{"TypeWithEscapes", "20ms digita \"a\\\"b\\\\c #d\\r\\n\\x41\\t\"",
                 "18432 Type  0 0 0 a\"b\\c #d<0D><0A>A<09>", ""},
        LineCase{"CommentOnly", "   # só um comentário", "", ""},
        LineCase{"Blank", " \t\r", "", ""},
        LineCase{"NoAction", "100ms", "", "falta a ação depois do tempo"},
        LineCase{"BadTime", "1,5 tecla 5", "", "tempo inválido \"1,5\""},
        LineCase{"UnknownVerb", "100ms aprta INT0", "",
                 "ação desconhecida \"aprta\" (ações: tecla, aperta, fecha, abre, pulsos, para, "
                 "digita)"},
        LineCase{"KeyOfTwoCharacters", "100ms tecla 55", "", "um só caractere"},
        LineCase{"KeyBadHold", "100ms tecla 5 longo", "", "duração inválida \"longo\""},
        LineCase{"KeyExtraWord", "100ms tecla 5 30ms agora", "", "\"agora\" sobra"},
        LineCase{"CloseWithoutName", "100ms fecha", "", "fecha pede o nome"},
        LineCase{"OpenExtraWord", "100ms abre INT0 INT1", "", "\"INT1\" sobra"},
        LineCase{"PulsesWithoutFrequency", "100ms pulsos T0", "", "pulsos pede o nome da fonte"},
        LineCase{"PulsesTooFast", "100ms pulsos T0 500kHz", "", "frequência inválida \"500kHz\""},
        LineCase{"PulsesBadCount", "100ms pulsos T0 1000 muitos", "",
                 "quantidade de pulsos inválida \"muitos\""},
        LineCase{"TypeUnquoted", "100ms digita abc", "", "digita pede um texto entre aspas"},
        LineCase{"TypeOpenQuote", "100ms digita \"abc", "", "falta fechar as aspas"},
        LineCase{"TypeBadEscape", "100ms digita \"a\\qb\"", "", "escape desconhecido \\q"},
        LineCase{"TypeBadHexEscape", "100ms digita \"\\x4\"", "", "\\x pede dois algarismos"}),
    ::ktx::testing::NameBy<LineCase>{lineName});

// A script names the line of its first fault and keeps no action of it.
TEST(Kit51Script, ScriptTextNamesTheLineOfItsFault) {
    const ScriptResult good =
        parseScriptText("# roteiro\n100ms aperta INT0\r\n\n300ms tecla 5\n", "r.txt");
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.actions.size(), 2u);
    EXPECT_EQ(good.actions[0].where, "r.txt, linha 2");
    EXPECT_EQ(good.actions[1].where, "r.txt, linha 4");

    const ScriptResult bad = parseScriptText("100ms aperta INT0\n\n200ms aperte INT0\n", "r.txt");
    EXPECT_EQ(bad.actions.size(), 0u);
    EXPECT_EQ(bad.error.rfind("r.txt, linha 3: ação desconhecida \"aperte\"", 0), 0u) << bad.error;

    const ScriptResult missing = loadScriptFile("/nao/existe/roteiro.txt");
    // Compared only up to the colon; the reason that follows is left open.
    EXPECT_EQ(missing.error.rfind("não foi possível ler \"/nao/existe/roteiro.txt\": ", 0), 0u)
        << missing.error;
}

// Actions reach the board at their cycle counted from the board's start, and
// a release follows a press after the hold.
TEST(Kit51Script, QueuedActionsHappenAtTheirCycles) {
    const auto layout = board::parseBoardText(board::findBoardPreset("padrao")->text).board;
    ASSERT_TRUE(layout);
    // A start other than zero shows that script times are offsets: 100c must fall at cycle 1100 of
    // the board's clock, not at 100.
    constexpr uint64_t kStart = 1000;
    board::Board b(*layout, kStart);
    const ScriptResult r = parseScriptText("100c aperta INT0 50c\n", "r");
    ASSERT_EQ(r.error, "");
    // An empty string means the action was queued; otherwise the string is the message.
    ASSERT_EQ(queueAction(b, r.actions[0], kStart), "");
    // Checks both sides of each edge. The button is closed from 1100 up to and including 1149, and
    // open again at 1150, which is 100 + 50 cycles after the start.
    b.advanceTo(kStart + 99);
    EXPECT_FALSE(b.inputClosed("INT0"));
    b.advanceTo(kStart + 100);
    EXPECT_TRUE(b.inputClosed("INT0"));
    // Bit 2 of port 3 is the INT0 pin, and a closed button pulls it low.
    EXPECT_EQ(b.portInput(3) & 0x04, 0);
    b.advanceTo(kStart + 149);
    EXPECT_TRUE(b.inputClosed("INT0"));
    b.advanceTo(kStart + 150);
    EXPECT_FALSE(b.inputClosed("INT0"));

    // The parser knows no board, so it accepts any name here. INT7 is only found missing when the
    // action is queued, and the message then begins with the place kept in the action.
    const ScriptResult unknown = parseScriptText("1c fecha INT7\n", "r");
    EXPECT_EQ(queueAction(b, unknown.actions[0], kStart),
              "r, linha 1: a placa não tem botão nem chave \"INT7\"");
}

}  // namespace
}  // namespace ktx::kit
