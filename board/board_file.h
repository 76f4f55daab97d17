// The board file: a small text file that says which peripheral is wired to
// which pins, one peripheral per line, written for a teacher to read:
//
//   # placa da aula 5
//   leds      P1                                  # aceso com o bit em 1
//   display7  segmentos=P0 digitos=P2.0-P2.3 anodo_comum
//   lcd       rs=P3.4 e=P3.5 dados=P1             # R/W no terra
//   teclado   linhas=P1.0-P1.3 colunas=P1.4-P1.7
//   botao     INT0 INT1                           # P3.2 e P3.3
//   pulsos    T0 frequencia=1000
//   serial    9600
//
// Syntax
// - UTF-8. A word that starts with "#" or ";" starts a comment to the end
//   of the line ("teclas=*0#D" is no comment: the "#" is inside a word).
//   Blank lines are skipped. Words are separated by spaces or tabs.
// - Keywords are read without regard to case or accents ("botão", "Botao",
//   "frequência" all do); names keep their case.
// - Pins: "P1.3"; a whole port "P1" (P1.0 to P1.7, in that order); a range
//   "P1.0-P1.3" or "P1.0-3" (from the first to the last, either way round);
//   the pin names INT0 (P3.2), INT1 (P3.3), T0 (P3.4), T1 (P3.5), RXD
//   (P3.0), TXD (P3.1), WR (P3.6), RD (P3.7); lists with commas:
//   "P1.0,P1.2,P3.5".
//
// Peripherals
//   leds PINOS... [aceso=0|1]
//       one row of LEDs per word, showing the latch of its pins; aceso=1 (the
//       default, as the kit's own LEDs) lights a LED while its bit is 1.
//   botao ITEM...          push buttons; chaves ITEM...: switches
//       ITEM is NOME=PINO (a button called NOME) or PINOS (one per pin: a
//       pin written alone is called as written, "INT0", "P0.3"; the pins of
//       a port or a range by their names, "P0.0" to "P0.7"). Closed, each
//       holds its pin low; open, it leaves the pin alone. Edges are clean
//       (no bounce).
//   pulsos ITEM... [frequencia=HZ] [quantidade=N]
//       a pulse source per item (NOME=PINO or a pin); with a frequency it
//       runs from the start (N pulses, or without end), else it waits to be
//       started. HZ: "1000", "0,5", "2.5Hz", "2kHz"; up to 460800 Hz (one
//       machine cycle per level).
//   display7 segmentos=PINOS [digitos=PINOS] anodo_comum|catodo_comum
//            [digito_ativo=0|1]
//       segmentos: 7 or 8 pins in the order a b c d e f g [ponto]; digitos:
//       the select pins of multiplexed digits, leftmost digit first (1 to 8
//       pins; none: a single digit always on). anodo_comum: a segment lights
//       with its pin at 0; catodo_comum: at 1. A digit is selected with its
//       pin at digito_ativo (default 0: the usual transistor driver).
//   lcd rs=PINO [rw=PINO] e=PINO dados=PINOS
//       a 16x2 LCD; dados: 8 pins (D0-D7) or 4 (D4-D7), D0 or D4 first;
//       without rw, R/W is tied to ground (the LCD is only written).
//   teclado linhas=PINOS colunas=PINOS [teclas=TEXTO]
//       4 row and 4 column pins; teclas: the 16 labels row by row, default
//       "123A456B789C*0#D".
//   serial [TAXA]
//       the serial terminal on RXD/TXD, 8N1, at TAXA bits per second
//       (default 9600).
//
// Sharing pins: any number of readers (LEDs, displays, the LCD's RS, RW, E)
// may share a pin with anything. Of the peripherals that pull pins low,
// buttons, switches, pulse sources and the terminal's RXD (P3.0) hold a
// level of their own and share a pin with no other; the keypad's lines and
// the LCD's data lines only join in when the program asks (a key pressed
// under a driven row, the LCD read with E and R/W at 1), so they may share
// pins with each other, as lab boards commonly wire them. One LCD, one
// keypad and one terminal at most. Every fault is reported with its line,
// and with the column of the word it is in when it is in one word.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "board/board_layout.h"

namespace ktx::board {

// What reading a board file gave.
struct BoardFileResult {
    std::optional<BoardLayout> board;  // the board, when the text has no fault
    // The first fault, in Portuguese, for the user:
    // "placa.txt, linha 3, coluna 11: periférico desconhecido "dispaly7" ...".
    std::string error;
};

// Reads a board from `text`; `source` (the file's name) starts the error
// messages when given.
BoardFileResult parseBoardText(std::string_view text, std::string_view source = {});

// Reads the board file at `path`. A file that cannot be read gives the
// system's reason: "não foi possível ler "placa.txt": No such file or
// directory".
BoardFileResult loadBoardFile(const std::string& path);

// A board built into the program, written in the board file's syntax.
struct BoardPreset {
    std::string_view name;         // what the user types to choose it: "padrao"
    std::string_view description;  // one line in Portuguese
    std::string_view text;         // the board file
};

// The built-in boards, the default one first.
std::span<const BoardPreset> boardPresets();

// The preset called `name` (case and accents ignored), nullptr when none is.
const BoardPreset* findBoardPreset(std::string_view name);

// The default board (the preset "padrao"), which a caller falls back to
// when a board file has a fault.
BoardLayout defaultBoard();

}  // namespace ktx::board
