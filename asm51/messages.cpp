#include "asm51/messages.h"

#include <array>
#include <cstddef>

namespace ktx::asm51 {

namespace {

struct Entry {
    Msg id;
    std::string_view text;
};

// clang-format off
constexpr Entry kTable[] = {
    {Msg::ListErrorMark, "*** ERRO: "},
    {Msg::ListWarningMark, "*** AVISO: "},
    {Msg::ListErrorLine, "*** ERRO linha "},
    {Msg::ListWarningLine, "*** AVISO linha "},
    {Msg::ListOfFile, " de "},
    {Msg::ListDefinedInLine, "linha "},
    {Msg::ListNeverDefined, "nunca definido"},
    {Msg::ListFailedDefinition, "definição com erro"},
    {Msg::ListNoSymbols, "(nenhum símbolo)"},

    {Msg::NumberBadSuffix, "número inválido {1} (um número termina em H, D, B, O ou Q, ou em um algarismo)"},
    {Msg::NumberBadDigit, "algarismo inválido '{1}' no número {2}"},
    {Msg::NumberTooBig, "o número {1} não cabe em 32 bits (0 a 0FFFFFFFFH)"},
    {Msg::StringNotClosed, "texto entre aspas não fechado: falta o {1} final"},
    {Msg::CharInvalid, "caractere inválido {1}"},
    {Msg::CharPrintable, "'{1}'"},
    {Msg::CharByte, "(byte {1})"},

    {Msg::ControlNameMissing, "linha de controle inválida: falta o nome do controle depois de $"},
    {Msg::ControlParenMissing, "controle ${1}: falta o ) de fechamento"},
    {Msg::ControlUnknown, "controle desconhecido ${1}"},
    {Msg::ControlIgnored, "o controle ${1} não muda o código e foi ignorado"},
    {Msg::ControlTrailingText, "nada pode vir depois de ${1} na mesma linha, exceto um comentário"},
    {Msg::Mod51Unreadable, "não foi possível ler o arquivo mod51 {1} (os nomes de SFR e de bits ficam sem definição)"},
    {Msg::Mod51Implicit, "o programa não escreve $MOD51 nem $NOMOD51: valem os nomes predefinidos do 8051 (P1, TMOD, TR0, ...); um nome que o programa define prevalece sobre eles"},
    {Msg::IncludeNeedsName, "$INCLUDE precisa do nome de um arquivo: $INCLUDE(nome)"},
    {Msg::IncludeRecursive, "o arquivo {1} inclui a si mesmo (diretamente ou por outros arquivos) e não é incluído de novo"},
    {Msg::IncludeTooDeep, "arquivos de $INCLUDE aninhados demais (mais de {1} níveis)"},
    {Msg::IncludeUnreadable, "não foi possível ler o arquivo incluído {1}"},
    {Msg::CondNeedsExpression, "${1} precisa de uma condição: ${1} (expressão)"},
    {Msg::CondDollar, "$ (o endereço atual) não tem valor numa condição de ${1}"},
    {Msg::CondSymbolNotSet, "{1} não foi definido por $SET nem por $RESET (só esses nomes valem nas condições de $IF)"},
    {Msg::CondWithoutIf, "${1} sem um $IF aberto"},
    {Msg::CondAfterElse, "${1} depois do $ELSE da linha {2}"},
    {Msg::CondNotClosed, "falta o $ENDIF deste ${1} no fim do arquivo"},
    {Msg::CondTooDeep, "$IF aninhados demais (mais de {1} níveis)"},
    {Msg::CondWithoutDollar, "{1} sem $ não é aceito: escreva $IF, $ELSEIF, $ELSE e $ENDIF, com nomes definidos por $SET"},
    {Msg::CondNotFirst, "${1} deve ser o primeiro controle da sua linha"},
    {Msg::SetNeedsNames, "${1} precisa de nomes: ${1}(NOME) ou ${1}(NOME = valor, OUTRO)"},
    {Msg::SetBadName, "${1}: {2} não é um nome válido"},

    {Msg::LabelReserved, "{1} é uma palavra reservada e não pode ser usada como rótulo"},
    {Msg::LineBadStart, "uma linha começa com rótulo, instrução ou diretiva, não com {1}"},
    {Msg::LineBadStartString, "uma linha começa com rótulo, instrução ou diretiva, não com um texto entre aspas"},
    {Msg::LabelBeforeDefinition, "um rótulo não pode ficar antes de {1}"},
    {Msg::DirectiveNeedsValue, "{1} precisa de um valor"},
    {Msg::LabelTwice, "dois rótulos na mesma linha: {1}"},
    {Msg::WordUnexpectedBefore, "{1} inesperado antes de {2}"},
    {Msg::LabelNeedsColon, "o rótulo {1} precisa de dois-pontos: {1}:"},
    {Msg::WordUnknown, "instrução ou diretiva desconhecida: {1}"},
    {Msg::WordCannotStart, "uma linha não pode começar com {1}"},
    {Msg::EndTrailingText, "nada pode vir depois de END na mesma linha"},
    {Msg::EndMissing, "falta END: o programa foi montado até a sua última linha, esta"},
    {Msg::SegmentExpectedAt, "depois de {1} espera-se AT e um endereço"},
    {Msg::SegmentAtNeedsAddress, "AT precisa de um endereço"},
    {Msg::DirectiveNeedsName, "{1} precisa de um nome à frente: NOME {1} valor"},
    {Msg::ItemsNeedValue, "{1} precisa de pelo menos um valor"},
    {Msg::ItemMissing, "falta um valor na lista de {1}"},
    {Msg::ItemEmptyString, "texto vazio em DB"},
    {Msg::ItemsTooMany, "valores demais numa linha de {1} (no máximo 65535)"},
    {Msg::ItemsOutsideCode, "{1} grava bytes na memória de código e deve ficar no segmento de código"},
    {Msg::ItemBitAddress, "um endereço de bit escrito como BYTE.BIT não pode ser gravado com {1}"},
    {Msg::ItemByteRange, "o valor {1} ({2}) não cabe em um byte de DB (-256 a 255)"},
    {Msg::ItemWordRange, "o valor {1} ({2}) não cabe nos 16 bits de DW (-65536 a 65535)"},
    {Msg::OrgPastEnd, "ORG {1} fica além do fim {2}"},
    {Msg::AtPastEnd, "AT {1} fica além do fim {2}"},
    {Msg::LinePastEnd, "esta linha passa do fim {1}"},
    {Msg::CountNegative, "{1} não pode reservar uma quantidade negativa ({2})"},
    {Msg::BitDefinesByte, "um endereço de bit escrito como BYTE.BIT não pode definir um endereço de byte"},
    {Msg::TypedBitRange, "endereço de bit {1} fora da faixa (00H a 0FFH)"},
    {Msg::TypedDataRange, "endereço de dados {1} fora da faixa (00H a 0FFH)"},
    {Msg::TypedAddressRange, "endereço {1} fora da faixa (0000H a 0FFFFH)"},
    {Msg::DsInBitSegment, "DS reserva bytes; no segmento de bits use DBIT"},
    {Msg::DbitOutsideBitSegment, "DBIT reserva bits e deve ficar no segmento de bits (escreva BSEG antes)"},
    {Msg::UsingRange, "USING recebe o número de um banco de registradores, de 0 a 3"},
    {Msg::ValueUsesLaterSymbols, "o valor de {1} não pode usar símbolos definidos mais adiante"},
    {Msg::RegisterNameOnly, "EQU e SET só dão nome aos registradores A e R0 a R7, não a {1}"},
    {Msg::RegisterDefinedLater, "{1} dá nome a um registrador e precisa ser definido antes da linha que o usa"},
    {Msg::RegisterNotValue, "{1} é o registrador {2}, não um valor"},
    {Msg::SegmentCode, "da memória de código (0FFFFH)"},
    {Msg::SegmentData, "do segmento de dados (00H a 0FFH)"},
    {Msg::SegmentIData, "do segmento de dados indiretos (00H a 0FFH)"},
    {Msg::SegmentBit, "do segmento de bits (00H a 7FH)"},
    {Msg::SegmentXData, "do segmento de dados externos (0FFFFH)"},

    {Msg::OperandsTooMany, "operandos demais: uma instrução do 8051 tem no máximo 3"},
    {Msg::OperandsCall, "CALL recebe um só operando: o endereço da sub-rotina"},
    {Msg::OperandsInvalid, "operandos inválidos para {1}"},
    {Msg::OperandsTakes, " (aceita {1})"},
    {Msg::OperandsNone, " (não aceita operandos)"},
    {Msg::OperandsOr, " | "},
    {Msg::OperandsUseAcc, "; para o endereço direto do acumulador escreva ACC"},
    {Msg::OperandsUseAr, "; para o endereço direto de um registrador escreva AR0 a AR7"},
    {Msg::OperandMissing, "falta um operando"},
    {Msg::OperandValueMissing, "falta um valor depois de {1}"},
    {Msg::OperandOnlyR0R1, "só @R0 e @R1 endereçam a memória indiretamente"},
    {Msg::OperandBadIndirect, "operando indireto inválido: use @R0, @R1, @DPTR, @A+DPTR ou @A+PC"},
    {Msg::OperandPc, "PC só pode ser escrito como @A+PC"},
    {Msg::OperandBitHere, "um endereço de bit escrito como BYTE.BIT não pode ser usado aqui"},
    {Msg::RelTooFar, "salto relativo longe demais por {1} {2}: o destino {3} está {4} bytes {5}, e um salto relativo alcança 128 bytes para trás e 127 à frente"},
    {Msg::RelAhead, "à frente"},
    {Msg::RelBack, "para trás"},
    {Msg::RelByte, "byte"},
    {Msg::RelBytes, "bytes"},
    {Msg::DirectRange, "endereço direto {1} fora da faixa: a RAM interna e os SFR vão de 00H a 0FFH"},
    {Msg::BitRange, "endereço de bit {1} fora da faixa (00H a 0FFH)"},
    {Msg::ImmByteRange, "o valor {1} ({2}) não cabe em um byte (-256 a 255)"},
    {Msg::ImmWordRange, "o valor {1} ({2}) não cabe em 16 bits (-65536 a 65535)"},
    {Msg::CodeAddressRange, "o endereço {1} fica fora da memória de código (0000H a 0FFFFH)"},
    {Msg::PageOutside, "o destino {2} de {1} fica fora da página de 2 KB desta instrução ({3} a {4}); use {5}"},
    {Msg::PageUseLcall, "LCALL ou CALL"},
    {Msg::PageUseLjmp, "LJMP ou JMP"},
    {Msg::InstructionOutsideCode, "instruções devem ficar no segmento de código (escreva CSEG antes)"},
    {Msg::CodeOverlap, "este código se sobrepõe ao da {1} no endereço {2}"},

    {Msg::ExprParenUnopened, "parênteses desbalanceados: um ) sem o ( correspondente"},
    {Msg::ExprUnexpected, "{1} inesperado na expressão"},
    {Msg::ExprTooDeep, "expressão aninhada demais"},
    {Msg::ExprValueMissing, "falta um valor na expressão"},
    {Msg::ExprValueMissingBefore, "falta um valor antes de {1}"},
    {Msg::ExprCharCount, "uma constante de caractere tem 1 ou 2 caracteres, não {1}"},
    {Msg::ExprRegister, "o registrador {1} não pode ser usado dentro de uma expressão"},
    {Msg::ExprReserved, "{1} é uma palavra reservada, não um valor"},
    {Msg::ExprParenUnclosed, "parênteses desbalanceados: um ( não foi fechado"},
    {Msg::ExprSetBeforeSet, "o símbolo {1}, definido com SET, é usado antes de receber valor"},
    {Msg::ExprDivisionByZero, "divisão por zero"},
    {Msg::ExprBitNumber, "o número do bit, {1}, não está entre 0 e 7"},
    {Msg::ExprNotBitAddressable, "o byte {1} não é endereçável por bit (use 20H a 2FH, ou um SFR cujo endereço termine em 0 ou 8)"},

    {Msg::SymbolUndefined, "símbolo não definido: {1}"},
    {Msg::SymbolUndefinedNoMod51, "símbolo não definido: {1} (é um nome do 8051, e o $NOMOD51 deste programa desliga esses nomes; tire o $NOMOD51 ou escreva $MOD51)"},
    {Msg::SymbolDuplicateLine, "símbolo duplicado: {1} (já definido na {2})"},
    {Msg::SymbolDuplicateMod51, "símbolo duplicado: {1} (já definido pelo arquivo mod51)"},
    {Msg::SymbolWhereLine, "linha {1}"},
    {Msg::SymbolWhereLineOf, "linha {1} de {2}"},
    {Msg::SymbolPredefinedRegister, "{1} é o endereço predefinido de um registrador e não pode ser redefinido"},
    {Msg::PassesUnsettled, "os endereços não se estabilizaram em {1} passagens: há definições que dependem umas das outras em círculo"},

    {Msg::CliUsage,
     "uso: asm51 [--mod51 ARQUIVO] [-o ARQUIVO.hex] FONTE\n"
     "  Monta FONTE (sintaxe do ASM51) e grava a listagem FONTE.lst e, sem erros, FONTE.hex\n"
     "  (.LST e .HEX quando o nome de FONTE está em maiúsculas). Erros e avisos vão para a\n"
     "  saída de erros como ARQUIVO:LINHA: erro: texto.\n"
     "  -o ARQUIVO       o nome do arquivo HEX\n"
     "  --mod51 ARQUIVO  o arquivo lido pelo controle $MOD51 (padrão: o mod51 ao lado\n"
     "                   deste programa, ou ../share/ktx5170/mod51)\n"
     "  --version        mostra a versão\n"},
    {Msg::CliVersion, "montador cruzado para o 8051; listagem no formato do ASM51 VERSION 1.2h"},
    {Msg::CliSourceIsOutput, "asm51: {1} tem o nome de um arquivo de saída (.lst ou .hex); renomeie o fonte"},
    {Msg::CliCannotRead, "asm51: não foi possível ler o arquivo-fonte {1}"},
    {Msg::CliCannotWrite, "asm51: não foi possível gravar {1}: {2}"},
    {Msg::CliSourceChanged, "asm51: um arquivo-fonte mudou enquanto era lido\n"},
    {Msg::CliErrorsOne, "{1} erro"},
    {Msg::CliErrorsMany, "{1} erros"},
    {Msg::CliWarningsOne, "{1} aviso"},
    {Msg::CliWarningsMany, "{1} avisos"},
    {Msg::CliListing, "; listagem {1}"},
    {Msg::CliHex, ", HEX {1}"},
};
// clang-format on

constexpr bool inOrder() {
    if (std::size(kTable) != static_cast<size_t>(Msg::Count)) return false;
    for (size_t i = 0; i < std::size(kTable); ++i)
        if (static_cast<size_t>(kTable[i].id) != i) return false;
    return true;
}
static_assert(inOrder(), "the message table lists every Msg once, in the enum's order");

}  // namespace

std::string_view messageText(Msg id) {
    return kTable[static_cast<size_t>(id)].text;
}

std::string message(Msg id, std::initializer_list<std::string_view> args) {
    std::string_view text = messageText(id);
    std::string out;
    out.reserve(text.size() + 32);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            size_t n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) out += args.begin()[n];
            i += 2;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace ktx::asm51
