// ASM51 syntax: what each construct assembles to, and the error each
// mistake earns, one table row per case.
#include <gtest/gtest.h>

#include "isa51/isa51.h"
#include "tests/asm51/helpers.h"
#include "tests/common/test_names.h"

namespace ktx::asm51::testing {
namespace {

struct BytesCase {
    const char* source;    // END is appended
    const char* expected;  // codeText() of the result
};

void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.source;
}

class Bytes : public ::testing::TestWithParam<BytesCase> {};

// Each case is named by its source.
ktx::testing::NameBy<BytesCase> bytesName() {
    return {[](const BytesCase& c) { return std::string(c.source); }};
}

TEST_P(Bytes, AssembleTo) {
    const BytesCase& c = GetParam();
    Result r = assembleText(std::string(c.source) + "\n\tEND\n");
    ASSERT_EQ(r.errorCount, 0) << c.source << "\n" << r.listing;
    EXPECT_EQ(codeText(r), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Bytes,
    ::testing::Values(BytesCase{"MOV A,#0FFH", "74 FF"}, BytesCase{"mov a,#0ffh", "74 FF"},
                      BytesCase{"MOV A,#11110000B", "74 F0"}, BytesCase{"MOV A,#377Q", "74 FF"},
                      BytesCase{"MOV A,#376O", "74 FE"}, BytesCase{"MOV A,#200D", "74 C8"},
                      BytesCase{"MOV A,#200", "74 C8"}, BytesCase{"MOV A,#0BH", "74 0B"},
                      BytesCase{"MOV A,#'A'", "74 41"}, BytesCase{"MOV A,#''''", "74 27"},
                      BytesCase{"MOV DPTR,#'AB'", "90 41 42"}, BytesCase{"MOV A,#-1", "74 FF"},
                      BytesCase{"MOV A,#-256", "74 00"}, BytesCase{"MOV DPTR,#0FFFFH", "90 FF FF"}),
    bytesName());

INSTANTIATE_TEST_SUITE_P(
    Expressions, Bytes,
    ::testing::Values(
        BytesCase{"MOV A,#1+2*3", "74 07"}, BytesCase{"MOV A,#(1+2)*3", "74 09"},
        BytesCase{"MOV A,#17 MOD 5", "74 02"}, BytesCase{"MOV A,#100/7", "74 0E"},
        BytesCase{"MOV A,#1 SHL 4", "74 10"}, BytesCase{"MOV A,#80H SHR 4", "74 08"},
        BytesCase{"MOV A,#0F0H AND 3CH", "74 30"}, BytesCase{"MOV A,#0F0H OR 0FH", "74 FF"},
        BytesCase{"MOV A,#0FFH XOR 0AAH", "74 55"}, BytesCase{"MOV A,#1 OR 2 AND 0", "74 01"},
        BytesCase{"MOV A,#HIGH 1234H", "74 12"}, BytesCase{"MOV A,#LOW(1234H)", "74 34"},
        BytesCase{"MOV A,#HIGH(1234H)+1", "74 13"}, BytesCase{"MOV A,#LOW(NOT 1)", "74 FE"},
        BytesCase{"MOV A,#NOT 0", "74 FF"}, BytesCase{"MOV A,#-(2+3)", "74 FB"},
        BytesCase{"MOV A,#10-2-3", "74 05"}, BytesCase{"MOV DPTR,#-2", "90 FF FE"},
        BytesCase{"MOV A,#LOW(5 EQ 5)", "74 FF"}, BytesCase{"MOV A,#3 LT 2", "74 00"},
        BytesCase{"MOV A,#LOW(3 <> 2)", "74 FF"}, BytesCase{"MOV A,#((((((7))))))", "74 07"},
        BytesCase{"SJMP $", "80 FE"}, BytesCase{"NOP\n DJNZ R0,$-1", "00 D8 FD"},
        BytesCase{" ORG 100H\n MOV DPTR,#$", "0100: 90 01 00"}),
    bytesName());

INSTANTIATE_TEST_SUITE_P(
    Bits, Bytes,
    ::testing::Values(BytesCase{"SETB 20H.0", "D2 00"}, BytesCase{"CLR 2FH.7", "C2 7F"},
                      BytesCase{"CPL 80H.1", "B2 81"}, BytesCase{"MOV C,0E0H.7", "A2 E7"},
                      BytesCase{"MOV 0D0H.7,C", "92 D7"}, BytesCase{"ANL C,/21H.2", "B0 0A"},
                      BytesCase{"ORL C,/5", "A0 05"}, BytesCase{"JB 0A8H.7,$", "20 AF FD"},
                      BytesCase{"JNB 20H.(1+1),$", "30 02 FD"},
                      BytesCase{"$MOD51\n SETB ACC.7", "D2 E7"},
                      BytesCase{"$MOD51\n CLR P1.0", "C2 90"},
                      BytesCase{"$MOD51\n SETB EA\n CLR TR0\n JNB TI,$", "D2 AF C2 8C 30 99 FD"},
                      BytesCase{"$MOD51\n MOV C,PSW.7\n MOV CY,C", "A2 D7 92 D7"},
                      BytesCase{"FLAG BIT 21H.2\n SETB FLAG", "D2 0A"},
                      BytesCase{"FLAGS DATA 22H\n SETB FLAGS.3\n JBC FLAGS.4,$", "D2 13 10 14 FD"},
                      BytesCase{"LED BIT 90H\n CPL LED", "B2 90"}),
    bytesName());

INSTANTIATE_TEST_SUITE_P(
    GenericJumps, Bytes,
    ::testing::Values(
        // Backward and forward within reach: SJMP.
        BytesCase{"L: NOP\n JMP L", "00 80 FD"}, BytesCase{" JMP L\n NOP\nL: NOP", "80 01 00 00"},
        // Out of reach, same 2 KB page: AJMP.
        BytesCase{" JMP L\n ORG 700H\nL: NOP", "0000: E1 00 | 0700: 00"},
        // Another page: LJMP.
        BytesCase{" JMP L\n ORG 900H\nL: NOP", "0000: 02 09 00 | 0900: 00"},
        // CALL: ACALL in the page, LCALL beyond it.
        BytesCase{" CALL S\nS: RET", "11 02 22"},
        BytesCase{" CALL S\n ORG 0F00H\nS: RET", "0000: 12 0F 00 | 0F00: 22"},
        // JMP @A+DPTR is the table's own JMP.
        BytesCase{" JMP @A+DPTR", "73"},
        BytesCase{" ORG 7FEH\n AJMP 800H", "07FE: 01 00"} /* page of the next instruction */));

INSTANTIATE_TEST_SUITE_P(
    Directives, Bytes,
    ::testing::Values(
        BytesCase{" DB 1,2,'AB',\"C\",'it''s'", "01 02 41 42 43 69 74 27 73"},
        BytesCase{"MSG DB 'hi',0", "68 69 00"}, BytesCase{"T: DB T+1, 'A'+1, -1", "01 42 FF"},
        BytesCase{" DW 1234H,'AB',T\nT: NOP", "12 34 41 42 00 06 00"},
        BytesCase{" NOP\n DS 3\n NOP", "0000: 00 | 0004: 00"},
        BytesCase{" ORG 30H\n NOP", "0030: 00"},
        BytesCase{"X EQU 10H\nY SET X+1\nY SET Y*2\n MOV A,#Y", "74 22"},
        BytesCase{" MOV A,#X\nX EQU Y+1\nY EQU 5", "74 06"},
        BytesCase{"V DATA 30H\nI IDATA 90H\nB XDATA 1234H\nK CODE 0ABCH\n MOV V,#1\n MOV R0,#I\n"
                  " MOV DPTR,#B\n LJMP K",
                  "75 30 01 78 90 90 12 34 02 0A BC"},
        BytesCase{" USING 1\n PUSH AR3\n USING 0\n POP AR7", "C0 0B D0 07"},
        BytesCase{" DSEG AT 30H\nV1: DS 2\nV2: DS 1\n CSEG AT 0\n MOV V2,#1\n INC V1",
                  "75 32 01 05 30"},
        BytesCase{" BSEG AT 8\nF1: DBIT 1\nF2: DBIT 2\nF3: DBIT 1\n CSEG\n SETB F3\n CLR F2",
                  "D2 0B C2 09"},
        BytesCase{" XSEG AT 8000H\nBUF: DS 10\nEND2: DS 1\n CSEG\n MOV DPTR,#END2", "90 80 0A"},
        BytesCase{"START: ORG 20H\n SJMP START", "0020: 80 FE"},
        BytesCase{"loop: nop\n sjmp LOOP\n Sjmp Loop", "00 80 FD 80 FB"}),
    bytesName());

INSTANTIATE_TEST_SUITE_P(
    OperandForms, Bytes,
    ::testing::Values(BytesCase{" MOV 30H,31H", "85 31 30"}, BytesCase{" MOV 30H,@R1", "87 30"},
                      BytesCase{" MOV @R0,#5\n MOV @R1,30H", "76 05 A7 30"},
                      BytesCase{" MOVC A,@A+PC\n MOVC A,@A+DPTR", "83 93"},
                      BytesCase{" MOVX @DPTR,A\n MOVX A,@R1", "F0 E3"},
                      BytesCase{" CJNE @R1,#0FFH,$", "B7 FF FD"},
                      BytesCase{" DJNZ 30H,$", "D5 30 FD"},
                      BytesCase{" ORL 30H,#5\n XRL 30H,A\n ANL 30H,#0FH",
                                "43 30 05 62 30 53 30 0F"},
                      BytesCase{" MUL AB\n DIV AB\n INC DPTR\n XCHD A,@R0", "A4 84 A3 D6"},
                      BytesCase{"  acall 7FFH\n lcall 1234H", "F1 FF 12 12 34"},
                      BytesCase{"\tMOV\tA , # 12H\t; comment", "74 12"}),
    bytesName());

// Every generic JMP and CALL must reach its label whatever the distances,
// and the forms chosen must be the shortest that fit once addresses settle.
TEST(GenericJumps, SettleAndReachTheirTargetsWhateverTheLayout) {
    uint32_t state = 7;
    auto pick = [&](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::string src;
    const int kJumps = 120;
    for (int i = 0; i < kJumps; ++i) {
        src += "L" + std::to_string(i) + ":\n";
        int target = static_cast<int>(pick(kJumps));
        src += std::string(pick(2) ? " JMP" : " CALL") + " L" + std::to_string(target) + "\n";
        if (pick(3) == 0) src += " DS " + std::to_string(pick(300)) + "\n";
    }
    Result r = assembleText(src + " END\n");
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    // Label addresses from the symbol table.
    std::map<std::string, uint32_t> labels;
    for (const std::string& l : lines(r.listing)) {
        if (l.size() > 46 && l[0] == 'L' && l.find("CODE") != std::string::npos) {
            labels[l.substr(0, l.find(' '))] = std::stoul(l.substr(42, 4), nullptr, 16);
        }
    }
    ASSERT_EQ(labels.size(), size_t(kJumps));
    std::map<uint32_t, uint8_t> code = codeMap(r);
    for (int i = 0; i < kJumps; ++i) {
        uint32_t at = labels["L" + std::to_string(i)];
        uint8_t op = code.at(at);
        const isa::Instruction& in = isa::instruction(op);
        uint32_t next = at + in.length;
        uint32_t reached = 0;
        switch (in.mnemonic) {
            case isa::Mnemonic::SJMP:
                reached = next + int8_t(code.at(at + 1));
                break;
            case isa::Mnemonic::AJMP:
            case isa::Mnemonic::ACALL:
                reached = (next & 0xF800) | ((op >> 5) << 8) | code.at(at + 1);
                break;
            case isa::Mnemonic::LJMP:
            case isa::Mnemonic::LCALL:
                reached = code.at(at + 1) * 256u + code.at(at + 2);
                break;
            default:
                FAIL() << "L" << i << " holds " << int(op);
        }
        // The source line after label i names the target.
        size_t p = src.find("L" + std::to_string(i) + ":\n");
        size_t q = src.find(" L", p + 3);
        std::string target = src.substr(q + 1, src.find('\n', q) - q - 1);
        EXPECT_EQ(reached, labels[target]) << "L" << i << " -> " << target;
        if (in.length == 3) {
            uint32_t shortNext = at + 2;
            bool pageFits = (labels[target] & 0xF800) == (shortNext & 0xF800);
            EXPECT_FALSE(pageFits) << "L" << i << " took the long form needlessly";
        }
    }
}

struct ErrorCase {
    const char* source;   // lines; END is appended unless the case is about END
    int line;             // line of the one error
    const char* message;  // a part of its message
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.source;
}

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// Each case is named by its source.
ktx::testing::NameBy<ErrorCase> errorName() {
    return {[](const ErrorCase& c) { return std::string(c.source); }};
}

TEST_P(Errors, ReportOneErrorOnItsLine) {
    const ErrorCase& c = GetParam();
    std::string src = c.source;
    if (src.find("END") == std::string::npos) src += "\n\tEND\n";
    Result r = assembleText(src);
    ASSERT_EQ(r.errorCount, 1) << c.source << "\n" << r.listing;
    const Diagnostic* d = nullptr;
    for (const Diagnostic& x : r.diagnostics)
        if (x.error) d = &x;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->line, c.line) << c.source;
    EXPECT_NE(d->message.find(c.message), std::string::npos)
        << c.source << "\n got: " << d->message;
    // The listing shows the message under the line and in the summary.
    EXPECT_NE(r.listing.find("*** ERRO: " + d->message + "\n"), std::string::npos);
    EXPECT_NE(r.listing.find("*** ERRO linha " + std::to_string(c.line) + ": "), std::string::npos);
    EXPECT_NE(r.listing.find(closingBanner(1) + "\n"), std::string::npos);
    EXPECT_TRUE(r.hex.empty());
    // The editor's extract shows the banner, the error first, then the
    // warnings (the one about the predefined names, here), nothing more.
    std::vector<std::string> ex = editorExtract(r.listing);
    ASSERT_EQ(ex.size(), 1 + r.diagnostics.size()) << r.listing;
    EXPECT_EQ(ex[0], closingBanner(1));
    EXPECT_EQ(ex[1].rfind("*** ERRO linha " + std::to_string(c.line) + ": ", 0), 0u);
    for (size_t k = 2; k < ex.size(); ++k) EXPECT_EQ(ex[k].rfind("*** AVISO linha ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, Errors,
    ::testing::Values(
        ErrorCase{" NOP\n MOV A,#300", 2, "não cabe em um byte"},
        ErrorCase{" MOV 100H,A", 1, "endereço direto 0100H fora da faixa"},
        ErrorCase{
            " SJMP FAR\n ORG 200H\nFAR: NOP", 1,
            "salto relativo longe demais por 383 bytes: o destino 0200H está 510 bytes à frente"},
        ErrorCase{
            " ORG 10H\nBACK: NOP\n ORG 90H\n JNZ BACK", 4,
            "salto relativo longe demais por 2 bytes: o destino 0010H está 130 bytes para trás"},
        ErrorCase{" SJMP $+130", 1, "longe demais por 1 byte: o destino 0082H"},
        ErrorCase{" AJMP 900H", 1, "fora da página de 2 KB"},
        ErrorCase{" ACALL 1000H", 1, "use LCALL ou CALL"},
        ErrorCase{"L: NOP\nL: NOP", 2, "símbolo duplicado: L (já definido na linha 1)"},
        ErrorCase{"X EQU 1\nX EQU 2", 2, "símbolo duplicado: X"},
        ErrorCase{"X SET 1\nX EQU 2", 2, "símbolo duplicado: X"},
        ErrorCase{" MOV A,@DPTR", 1, "operandos inválidos para MOV (aceita A,#data"},
        ErrorCase{" NOP 5", 1, "operandos inválidos para NOP (não aceita operandos)"},
        ErrorCase{" PUSH A", 1, "escreva ACC"},
        ErrorCase{" MOV A,#1,2", 1, "operandos inválidos para MOV"},
        ErrorCase{" CALL @A+DPTR", 1, "CALL recebe um só operando"},
        ErrorCase{" MOVX A,@R2", 1, "só @R0 e @R1"},
        ErrorCase{" MOV A,LOOP2", 1, "símbolo não definido: LOOP2"},
        ErrorCase{"$NOMOD51\n SETB P1.0", 2, "o $NOMOD51 deste programa desliga esses nomes"},
        ErrorCase{" MOV 30H.1,C", 1, "o byte 30H não é endereçável por bit"},
        ErrorCase{" SETB 20H.8", 1, "o número do bit, 8, não está entre 0 e 7"},
        ErrorCase{" MOV A,20H.1", 1, "BYTE.BIT não pode ser usado aqui"},
        ErrorCase{" ORG L\nL: NOP", 1, "não pode usar símbolos definidos mais adiante"},
        ErrorCase{" MOV A,#5/0", 1, "divisão por zero"},
        ErrorCase{" MOV A,#5 MOD (3-3)", 1, "divisão por zero"},
        ErrorCase{" MOV A,#(1+2", 1, "um ( não foi fechado"},
        ErrorCase{" MOV A,#1+2)", 1, "um ) sem o ( correspondente"},
        ErrorCase{" MOV A,#1+", 1, "falta um valor"},
        ErrorCase{" MOV A,#70000", 1, "o valor 11170H (70000) não cabe em um byte"},
        ErrorCase{" MOV DPTR,#1000H*10H", 1, "o valor 10000H (65536) não cabe em 16 bits"},
        ErrorCase{" MOV A,#4294967296", 1, "não cabe em 32 bits"},
        ErrorCase{" MOV A,#12G", 1, "número inválido 12G"},
        ErrorCase{" MOV A,#102B", 1, "algarismo inválido '2'"},
        ErrorCase{" MOV A,#'abc'", 1, "1 ou 2 caracteres"},
        ErrorCase{" DB 'open", 1, "texto entre aspas não fechado"},
        ErrorCase{" DB", 1, "DB precisa de pelo menos um valor"},
        ErrorCase{" DB ''", 1, "texto vazio"}, ErrorCase{" DB 1,,2", 1, "falta um valor"},
        ErrorCase{" DB 256", 1, "não cabe em um byte de DB"},
        ErrorCase{" DBIT 1", 1, "deve ficar no segmento de bits"},
        ErrorCase{" DSEG\n NOP", 2, "instruções devem ficar no segmento de código"},
        ErrorCase{" USING 4", 1, "de 0 a 3"},
        ErrorCase{" ORG 0\n NOP\n ORG 0\n RET", 4, "se sobrepõe ao da linha 2"},
        ErrorCase{" ORG 0FFFFH\n MOV A,#1", 2, "passa do fim da memória de código"},
        ErrorCase{"LOOP MOV A,B", 1, "precisa de dois-pontos"},
        ErrorCase{" FOO A", 1, "instrução ou diretiva desconhecida: FOO"},
        ErrorCase{"MOV: NOP", 1, "palavra reservada"}, ErrorCase{"AR3 EQU 5", 1, "predefinido"},
        ErrorCase{" MOV A,#A", 1, "o registrador A não pode ser usado dentro de uma expressão"},
        ErrorCase{" MOV A,#1 ~ 2", 1, "caractere inválido '~'"},
        ErrorCase{" MOV A,#1\x01", 1, "caractere inválido (byte 01H)"},
        ErrorCase{" MOV A,#X\nX SET 1", 1, "é usado antes de receber valor"},
        ErrorCase{" NOP\n END junk", 2, "nada pode vir depois de END"},
        // An $IF without its $ENDIF, whether the file runs out or END
        // stops the reading inside the block.
        ErrorCase{"$IF 1\n NOP\n END", 1, "falta o $ENDIF deste $IF"},
        ErrorCase{" NOP\n$IF 0\n NOP\n$ELSE\n NOP\n END", 2, "falta o $ENDIF deste $IF"},
        ErrorCase{"$IF 1\n$IF 0\n NOP\n$ENDIF\n END", 1, "falta o $ENDIF deste $IF"},
        ErrorCase{"$IF 1\n$IF 0\n END\n$ENDIF\n NOP\n END", 1, "falta o $ENDIF deste $IF"},
        ErrorCase{"$IF 1\n NOP\n$ENDIF\n$IF 0\n NOP\n END", 4, "falta o $ENDIF deste $IF"}),
    errorName());

TEST(Errors, MissingEndIsAWarningAtTheLastLine) {
    Result r = assembleText("$MOD51\n NOP\n NOP\n\n; end of file\n");
    EXPECT_EQ(r.errorCount, 0) << r.listing;
    EXPECT_EQ(codeText(r), "00 00");
    ASSERT_EQ(r.warningCount, 1);
    EXPECT_EQ(r.diagnostics[0].line, 5);
    EXPECT_NE(r.diagnostics[0].message.find("falta END"), std::string::npos);
    EXPECT_FALSE(r.hex.empty());
}

TEST(Errors, TextAfterEndIsNotRead) {
    Result r = assembleText(" NOP\n END\n this is not assembly\n");
    EXPECT_EQ(r.errorCount, 0) << r.listing;
    EXPECT_EQ(codeText(r), "00");
}

TEST(Errors, AnErrorCostsNoFollowUpErrors) {
    // The label of a broken line is still defined; the line takes no bytes.
    Result r = assembleText("L: MOV A,@DPTR\n SJMP L\n END\n");
    EXPECT_EQ(r.errorCount, 1) << r.listing;
}

TEST(Controls, UnknownControlsWarnAndAreIgnored) {
    Result r = assembleText("$TITLE(my program) PAGELENGTH(60)\n$NOMOD51\n NOP\n END\n");
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(r.warningCount, 2) << r.listing;
    EXPECT_NE(r.listing.find("*** AVISO linha 1: o controle $TITLE não muda o código"),
              std::string::npos);
    EXPECT_EQ(codeText(r), "00");
    EXPECT_FALSE(r.hex.empty());
}

TEST(Controls, Mod51MissingIsAnError) {
    MemoryFiles m;
    m.files["prog.asm"] = "$MOD51\n NOP\n END\n";
    Result r = assemble("prog.asm", m.options());
    ASSERT_EQ(r.errorCount, 1);
    EXPECT_NE(r.diagnostics[0].message.find("não foi possível ler o arquivo mod51"),
              std::string::npos);
}

TEST(Listing, TabsStopEveryEightColumnsOfTheSourceColumn) {
    // UTF-8 and Latin-1 comments alike: a character is one column, and the
    // listing has it in UTF-8.
    Result r = assembleText(
        "$MOD51\nL:\tMOV\tA,#1\t; um\n\tNOP\t\t; a\xC3\xA7\xC3\xA3o\tfim\n"
        "\tNOP\t; a\xE7\xE3o\tfim\n\tEND\n");
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    std::vector<std::string> ls = lines(r.listing);
    auto row = [&](int line) {
        for (const std::string& l : ls)
            if (l.size() > 22 && l.substr(14, 5) == std::string(4, ' ') + std::to_string(line))
                return l.substr(22);
        return std::string("(line not listed)");
    };
    EXPECT_EQ(row(2), "L:      MOV     A,#1    ; um");
    EXPECT_EQ(row(3), "        NOP             ; a\xC3\xA7\xC3\xA3o  fim");
    EXPECT_EQ(row(4), "        NOP     ; a\xC3\xA7\xC3\xA3o  fim");
    EXPECT_EQ(r.listing.find('\t'), std::string::npos);
}

TEST(Controls, ListAndNolistHideLinesButNeverErrors) {
    Result r = assembleText(" MOV A,#1\n$NOLIST\n MOV A,#2\n MOV A,#300\n$LIST\n MOV A,#3\n END\n");
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_NE(r.listing.find("MOV A,#1\n"), std::string::npos);
    EXPECT_EQ(r.listing.find("MOV A,#2\n"), std::string::npos);
    EXPECT_NE(r.listing.find("MOV A,#300\n*** ERRO:"), std::string::npos);
    EXPECT_NE(r.listing.find("MOV A,#3\n"), std::string::npos);
}

TEST(Controls, Mod51LinesStayOutOfTheListing) {
    Result r = assembleText("$MOD51\n MOV A,P1\n END\n");
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(r.listing.find("SCON"), std::string::npos);
    EXPECT_NE(r.listing.find("\nP1  . ."), std::string::npos);  // used: in the symbol table
    EXPECT_EQ(r.listing.find("\nSCON "), std::string::npos);    // unused: left out
}

TEST(Controls, ConditionalBlocksCloseInTheirOwnFile) {
    MemoryFiles m;
    m.files["prog.asm"] = "$SET(A1)\n$INCLUDE(a.inc)\n$ENDIF\n NOP\n END\n";
    m.files["a.inc"] = "$IF A1\n NOP\n";
    Result r = assemble("prog.asm", m.options());
    EXPECT_EQ(codeText(r), "00 00");
    ASSERT_EQ(r.errorCount, 2) << r.listing;
    std::vector<Diagnostic> errors = errorsOf(r);
    EXPECT_EQ(errors[0].file, "a.inc");
    EXPECT_EQ(errors[0].line, 1);
    EXPECT_NE(errors[0].message.find("falta o $ENDIF"), std::string::npos);
    EXPECT_EQ(errors[1].line, 3);
    EXPECT_NE(errors[1].message.find("$ENDIF sem um $IF aberto"), std::string::npos);
    // END inside a branch ends the reading there: the $ENDIF after it is
    // never read, so the block is unclosed.
    Result ended = assembleText("$MOD51\n$IF (1)\n NOP\n END\n$ENDIF\n");
    ASSERT_EQ(ended.errorCount, 1) << ended.listing;
    EXPECT_EQ(errorsOf(ended)[0].line, 2);
    EXPECT_NE(errorsOf(ended)[0].message.find("falta o $ENDIF"), std::string::npos);
    EXPECT_EQ(codeText(ended), "00");
}

TEST(Include, FilesAreReadBesideTheSourceAndListedWithTheirLevel) {
    MemoryFiles m;
    m.files["dir/prog.asm"] = " NOP\n$INCLUDE(defs.inc)\n MOV A,#K\n END\n";
    m.files["dir/defs.inc"] = "K EQU 5\n MOV A,#300\n";
    Result r = assemble("dir/prog.asm", m.options());
    EXPECT_EQ(codeText(r), "00 74 00 74 05");
    ASSERT_EQ(r.errorCount, 1);
    EXPECT_EQ(errorsOf(r)[0].file, "defs.inc");
    EXPECT_EQ(errorsOf(r)[0].line, 2);
    EXPECT_NE(r.listing.find("*** ERRO linha 2 de defs.inc: "), std::string::npos);
    EXPECT_NE(r.listing.find("    1=1 K EQU 5\n"), std::string::npos);
}

TEST(Include, RecursionIsAnErrorNotAHang) {
    MemoryFiles m;
    m.files["prog.asm"] = "$INCLUDE(prog.asm)\n$INCLUDE(a.inc)\n END\n";
    m.files["a.inc"] = " NOP\n$INCLUDE(b.inc)\n";
    m.files["b.inc"] = "$INCLUDE(a.inc)\n";
    Result r = assemble("prog.asm", m.options());
    EXPECT_EQ(r.errorCount, 2) << r.listing;
    for (const Diagnostic& d : errorsOf(r))
        EXPECT_NE(d.message.find("inclui a si mesmo"), std::string::npos) << d.message;
    EXPECT_EQ(codeText(r), "00");
}

TEST(Include, MissingFileIsAnError) {
    Result r = assembleText("$INCLUDE(nothere.inc)\n END\n");
    ASSERT_EQ(r.errorCount, 1);
    EXPECT_NE(errorsOf(r)[0].message.find("não foi possível ler o arquivo incluído nothere.inc"),
              std::string::npos);
}

TEST(Hex, RecordsAreShortCheckedAndInAddressOrder) {
    // Code placed out of order in the source comes out in address order.
    std::string src = " ORG 200H\n";
    for (int i = 0; i < 40; ++i) src += " DB " + std::to_string(i) + "\n";
    src += " ORG 0\n LJMP 200H\n ORG 100H\n DB 'x'\n END\n";
    Result r = assembleText(src);
    ASSERT_EQ(r.errorCount, 0) << r.listing;
    HexImage img = readIntelHex(r.hex);
    ASSERT_TRUE(img.error.empty()) << img.error;
    EXPECT_TRUE(img.endRecordLast);
    EXPECT_EQ(img.bytes, codeMap(r));
    EXPECT_TRUE(std::is_sorted(img.recordAddresses.begin(), img.recordAddresses.end()));
    EXPECT_EQ(img.recordAddresses.front(), 0u);
    for (const std::string& l : lines(r.hex)) {
        EXPECT_LE(l.size(), 11u + 32u);
        for (char c : l) EXPECT_FALSE(c >= 'a' && c <= 'f') << l;
        if (l != ":00000001FF") {
            EXPECT_EQ(l.substr(7, 2), "00");
        }
    }
    EXPECT_EQ(lines(r.hex).back(), ":00000001FF");
    EXPECT_EQ(intelHex({}), ":00000001FF\n");
}

}  // namespace
}  // namespace ktx::asm51::testing
