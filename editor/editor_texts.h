// The editor's texts: captions, filters, questions and messages.
#pragma once

#include <QStringView>

namespace ktx::editor::texts {

// ---- Captions ----
inline constexpr QStringView kCaptionPrefix = u"Editor de Programas - ";
inline constexpr QStringView kNovoAsm = u"Novo.asm";
inline constexpr QStringView kCaptionNovo = u"Editor de Programas - Novo.asm";
inline constexpr QStringView kStatusFonte = u"Arquivo - Código Fonte";
inline constexpr QStringView kLin = u"LIN = ";
inline constexpr QStringView kCol = u"COL = ";
inline constexpr QStringView kImprimindoArrow = u" -> Imprimindo";
inline constexpr QStringView kImprimindoBlank = u"    Imprimindo";

// ---- File dialogs ----
inline constexpr QStringView kOpenFilter =
    u"Arquivo Fonte (*.asm)|*.asm|Fonte ASM51 (*.a51)|*.a51|Arquivo de Inclusão (*.inc)|*.inc|"
    u"Todos os Arquivos (*)|*";
inline constexpr QStringView kSaveFilter =
    u"Arquivo Fonte (*.asm)|*.asm|Arquivo Hexadecimal (*.hex)|*.hex|Arquivo Objeto (*.obj)|*.obj|"
    u"Arquivo SMB (*.smb)|*.smb|Arquivo SYM(*.sym)|*.sym|Arquivo de Status (*.prn)|*.prn|"
    u"Arquivo MXP (*.mxp)|*.mxp";

// ---- Questions ----
inline constexpr QStringView kFecharArquivo = u"Voce deseja fechar o arquivo atualmente aberto?";
inline constexpr QStringView kSalvarArquivo = u"Salvar Arquivo";
inline constexpr QStringView kDesejaSalvar = u"Deseja salvar o arquivo atual?";
inline constexpr QStringView kSim = u"Sim";
inline constexpr QStringView kNao = u"Não";
inline constexpr QStringView kCancelar = u"Cancelar";
// %1: the file that a save would replace.
inline constexpr QStringView kJaExiste = u"O arquivo \"%1\" já existe.\nDeseja substituí-lo?";

// ---- Messages (%1: a path; %2: the system's reason) ----
inline constexpr QStringView kMsgNaoAbre = u"Não foi possível abrir o arquivo \"%1\":\n%2";
inline constexpr QStringView kMsgNaoGrava =
    u"Não foi possível gravar o arquivo \"%1\":\n%2\n\nO texto continua no editor; o arquivo "
    u"que já existia não foi alterado.";
inline constexpr QStringView kMsgNaoImprime = u"Não foi possível imprimir o texto.";

// ---- The file changed on disk by another program (%1: the path) ----
inline constexpr QStringView kArquivoAlterado = u"Arquivo Alterado";
inline constexpr QStringView kMsgAlteradoFora =
    u"O arquivo \"%1\" foi alterado por outro programa.\nDeseja recarregá-lo?";
inline constexpr QStringView kMsgAlteradoForaModificado =
    u"O arquivo \"%1\" foi alterado por outro programa, e o texto do editor tem alterações "
    u"que não foram salvas.\nRecarregar o arquivo descarta essas alterações. Mantendo o texto "
    u"do editor, Salvar pergunta antes de substituir o arquivo.";
inline constexpr QStringView kMsgApagadoFora =
    u"O arquivo \"%1\" foi apagado ou movido por outro programa.\nO texto continua no "
    u"editor; use Salvar para gravá-lo de novo.";
inline constexpr QStringView kMsgSubstituirAlterado =
    u"O arquivo \"%1\" foi alterado por outro programa depois de aberto ou salvo no editor."
    u"\nDeseja substituí-lo pelo texto do editor?";
inline constexpr QStringView kRecarregar = u"Recarregar";
inline constexpr QStringView kManter = u"Manter o texto do editor";
inline constexpr QStringView kSubstituir = u"Substituir";

}  // namespace ktx::editor::texts
