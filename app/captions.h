// Every caption that identifies a command, and the window captions and
// messages of the shell. A command is recognised by its menu item's caption,
// byte for byte ("&" included), so the menu builder and the router both take
// their strings from here.
#pragma once

#include <QStringView>

namespace ktx::app::captions {

// ---- Menu items (the main window's two menus) ----
inline constexpr QStringView kArquivo = u"&Arquivo";
inline constexpr QStringView kSair = u"&Sair";
inline constexpr QStringView kConectar = u"&Conectar";  // top-level menu and command
inline constexpr QStringView kDesconectar = u"&Desconectar";
inline constexpr QStringView kConfigurarSerial = u"Configurar &Serial...";
inline constexpr QStringView kCarregar = u"Carre&gar...";
inline constexpr QStringView kSalvar = u"Sal&var...";
inline constexpr QStringView kAjuda = u"A&juda";
inline constexpr QStringView kTopicosAjuda = u"&Tópicos de Ajuda";
inline constexpr QStringView kSobre = u"&Sobre";
inline constexpr QStringView kEditar = u"&Editar";
inline constexpr QStringView kPreencherMemoria = u"&Preencher Memória";
inline constexpr QStringView kAlterarBit = u"&Alterar Bit";
inline constexpr QStringView kIrPara = u"&Ir Para ...";
inline constexpr QStringView kIrParaPrograma = u"Memória de &Programa";
inline constexpr QStringView kIrParaExterna = u"Memória Ram &Externa";
inline constexpr QStringView kIrParaInterna = u"Memória Ram &Interna";
inline constexpr QStringView kExecutar = u"&Executar";  // top-level menu and command
inline constexpr QStringView kExecutarBreakPoint = u"Executar até &Break Point";
inline constexpr QStringView kPassoAPasso = u"&Passo a passo";
inline constexpr QStringView kSetarBreakPoint = u"Setar &Break Point";
inline constexpr QStringView kLimparBreakPoint = u"&Limpar Break Point";
inline constexpr QStringView kExecucaoSincronizada = u"Execução &Sincronizada";
inline constexpr QStringView kConfigurar = u"&Configurar...";
inline constexpr QStringView kExecucaoTemporizada = u"Execução &Temporizada";
inline constexpr QStringView kParar = u"&Parar";
inline constexpr QStringView kMultiParada = u"E&xecução Multi Parada";
inline constexpr QStringView kContadorCiclos = u"&Contador de Ciclos";
inline constexpr QStringView kPassoPorCima = u"Passo por &Cima";
inline constexpr QStringView kExecutarCursor = u"Executar até o C&ursor";
inline constexpr QStringView kCodigoFonte = u"Código-&Fonte...";
inline constexpr QStringView kSeparator = u"-";

// ---- Menu items (the editor menu; "&Novo" and "&Abrir..." also open the
// editor from the disconnected menu) ----
inline constexpr QStringView kNovo = u"&Novo";
inline constexpr QStringView kSalvarEditor = u"&Salvar";
inline constexpr QStringView kSalvarComo = u"Salvar &Como...";
inline constexpr QStringView kAbrir = u"&Abrir...";
inline constexpr QStringView kFechar = u"&Fechar";
inline constexpr QStringView kRecortar = u"&Recortar";
inline constexpr QStringView kCopiar = u"&Copiar";
inline constexpr QStringView kColar = u"Co&lar";
inline constexpr QStringView kImprimir = u"&Imprimir";
inline constexpr QStringView kConfigurarImpressora = u"Configurar &Impressora...";
inline constexpr QStringView kConfigurarFonte = u"Configurar &Fonte...";
inline constexpr QStringView kCompilar = u"&Compilar";
inline constexpr QStringView kAssemblar = u"&Assemblar";
inline constexpr QStringView kCarregarEditor = u"Carre&gar";
inline constexpr QStringView kAssemblarCarregar = u"&Assemblar/Carregar";
// The source window's: assembles and loads into the connected kit.
inline constexpr QStringView kAssemblarCarregarKit = u"&Assemblar e Carregar";

// ---- Main window captions ----
inline constexpr QStringView kTelaDesconectado = u"Veltrona - KTX 5170 - Desconectado";
inline constexpr QStringView kTelaDesconectadoHifen = u"Veltrona - KTX-5170 - Desconectado";
inline constexpr QStringView kTelaModoPC = u"Veltrona - KTX 5170 - Conectado - Modo PC";
inline constexpr QStringView kTelaModoPCEditor = u"Veltrona - KTX 5170 - Conectado - ModoPC";
inline constexpr QStringView kTelaModoTeclado = u"Veltrona - KTX-5170 - Conectado - Modo Teclado";
inline constexpr QStringView kTelaEditorNovo = u"Editor de Programas - Novo.asm";

// ---- Captions of the waiting window, by role ----
inline constexpr QStringView kEsperaConectando = u"Conectando...";
inline constexpr QStringView kEsperaExecutando = u"Executando Programa";
inline constexpr QStringView kEsperaBreakPoint = u"Executando Programa até Break Point";
inline constexpr QStringView kEsperaSinc = u"Executando Programa Sinc";

// ---- Messages ----
inline constexpr QStringView kMsgErroComunicacao = u"Erro de Comunicação!";
// The line under "Erro de Comunicação!" when the port does not open: %1 the
// port as the user reads it, %2 why (link::portOpenReason).
inline constexpr QStringView kMsgPortaNaoAbre = u"Não foi possível abrir a porta %1: %2";
inline constexpr QStringView kMsgInoperante = u"KTX-5170 inoperante, verifique se ele está ligado";
// A port whose modem lines cannot be read (a pseudo-terminal, an adapter
// without DSR); %1 is the port as the user reads it.
inline constexpr QStringView kMsgSemLinhasModem =
    u"A porta %1 não tem as linhas de modem (DTR e DSR) que o KTX-5170 usa a cada byte.\n"
    u"Use uma porta RS-232 ou um adaptador USB-serial com DTR e DSR.";
inline constexpr QStringView kMsgSemBreakPoint = u"Não existe Break Point setado!";
inline constexpr QStringView kMsgSalvarTeclado =
    u"Aperte a tecla Serial - opção Salvar no KTX-5170";
inline constexpr QStringView kMsgCarregarTeclado = u"Coloque o módulo no modo de carregamento";

}  // namespace ktx::app::captions
