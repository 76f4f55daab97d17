// What kit51 does on the lab board while a program runs: the user's
// actions at given times (--at TEMPO AÇÃO, or a script file of such lines),
// and the times themselves (--time DURAÇÃO).
//
// A time is a number and a unit: "500ms", "2s", "1,5s" (comma or point),
// "250us" or "250µs", "120000c" (machine cycles, a whole number). Times
// count from the board's start, in the kit's machine cycles
// (board::kCyclesPerSecond a second).
//
// Actions, one per line of a script after its time ("#" starts a comment,
// as a word of its own or at the start of a word):
//   tecla T [DURAÇÃO]      presses key T of the keypad, releases it after
//                          DURAÇÃO (default 30 ms); "tecla #" is the key #
//   aperta NOME [DURAÇÃO]  closes button NOME, opens it after DURAÇÃO
//   fecha NOME, abre NOME  closes or opens button or switch NOME
//   pulsos NOME HZ [N]     starts pulse source NOME at HZ ("1000", "2,5",
//                          "2kHz"), N pulses or without end
//   para NOME              stops pulse source NOME
//   digita "TEXTO"         types TEXTO on the terminal (\r \n \t \\ \" \xNN)
// Keywords are read without regard to case; names go to the board as
// written (it ignores their case).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace ktx::kit {

// Machine cycles of `text` ("500ms", "1,5s", "120000c"...); nothing when it
// is no time.
std::optional<uint64_t> parseDuration(std::string_view text);

// How a time is written, for the messages: "500ms, 2s, 1,5s, 250us ou 120000c".
extern const char* const kDurationForms;

// What an action does.
enum class ActionKind : uint8_t { Key, Push, Close, Open, PulsesStart, PulsesStop, Type };

// One user action at its time.
struct ScriptAction {
    uint64_t at = 0;  // machine cycles since the board started
    ActionKind kind = ActionKind::Key;
    std::string name;      // the key's label, or the button's, switch's or source's name
    uint64_t hold = 0;     // Key, Push: cycles until the release
    double frequency = 0;  // PulsesStart: Hz
    uint64_t count = 0;    // PulsesStart: pulses, 0 without end
    std::string text;      // Type: the bytes typed
    std::string where;     // where it was written, for messages: "roteiro.txt, linha 3"
};

// Actions read from text, or the first fault.
struct ScriptResult {
    std::vector<ScriptAction> actions;  // in the order written
    std::string error;                  // "roteiro.txt, linha 3: ação desconhecida ..."
};

// One "TEMPO AÇÃO" line; `where` names it in the messages. A line with only
// a comment or blanks gives no action and no error.
ScriptResult parseScriptLine(std::string_view line, std::string_view where);

// A script's text, line by line; `source` (the file's name) starts the
// messages.
ScriptResult parseScriptText(std::string_view text, std::string_view source);

// The script file at `path`; a file that cannot be read gives the system's
// reason.
ScriptResult loadScriptFile(const std::string& path);

// Queues `action` on `board`, its time counted from `startCycle`. An error
// for the user ("roteiro.txt, linha 3: a placa não tem botão nem chave
// "INT5"") when the board has nothing of that name; empty when queued.
std::string queueAction(board::Board& board, const ScriptAction& action, uint64_t startCycle);

}  // namespace ktx::kit
