// The boards built into the program, as board files. The examples of
// examples/ run as written on these: leds.asm, timer.asm, teclado.asm,
// int_externa.asm, serial.asm, eco_serial.asm, eco_serial_smod.asm,
// conta_int0.asm and conta_t0.asm on "padrao"; display7.asm on
// "display_direto"; lcd.asm on "lcd_8bits"; contador_mux.asm and
// teclado_display.asm on "display_mux"; lcd_4bits.asm on "lcd_4bits".
// tests/examples/CMakeLists.txt runs each example on its board.
#pragma once

#include "board/board_file.h"

namespace ktx::board {

inline constexpr BoardPreset kBoardPresets[] = {
    {"padrao",
     "Placa padrão: LEDs em P1 e P2, teclado em P1, chaves em P0, botões, pulsos e serial",
     R"(# Placa padrão do kit virtual
leds     P1                                   # os LEDs do kit: aceso com o bit em 1
leds     P2
teclado  linhas=P1.0-P1.3 colunas=P1.4-P1.7   # teclado.asm
chaves   P0                                   # oito chaves, chamadas P0.0 a P0.7
botao    INT0 INT1                            # botões em P3.2 e P3.3 (int_externa.asm)
pulsos   T0                                   # fontes de pulsos em P3.4 e P3.5,
pulsos   T1                                   # paradas até serem ligadas
serial   9600                                 # terminal em RXD/TXD (serial.asm)
)"},
    {"display_direto", "Um display de 7 segmentos de ânodo comum direto em P1",
     R"(# Um display de ânodo comum ligado direto em P1 (display7.asm):
# P1.0 = a, P1.1 = b, ..., P1.6 = g, P1.7 = ponto; acende com o bit em 0
display7  segmentos=P1 anodo_comum
botao     INT0 INT1
serial    9600
)"},
    {"lcd_8bits", "LCD 16x2 de 8 bits: dados em P1, RS em P3.4, E em P3.5, R/W no terra",
     R"(# LCD 16x2 no modo de 8 bits (lcd.asm): D0-D7 em P1, RS em P3.4, E em P3.5;
# R/W ligado ao terra, o LCD só é escrito
lcd      rs=P3.4 e=P3.5 dados=P1
botao    INT0 INT1
serial   9600
)"},
    {"display_mux",
     "Quatro displays multiplexados (segmentos em P0, seleção em P2) e teclado em P1",
     R"(# Quatro displays de ânodo comum multiplexados: segmentos a-g e ponto em P0,
# seleção dos dígitos em P2.0 (o da esquerda) a P2.3, ativa em 0
display7  segmentos=P0 digitos=P2.0-P2.3 anodo_comum digito_ativo=0
teclado   linhas=P1.0-P1.3 colunas=P1.4-P1.7
leds      P2.4-P2.7
botao     INT0 INT1
serial    9600
)"},
    {"lcd_4bits", "LCD 16x2 de 4 bits em P2 (com R/W) e teclado em P1",
     R"(# LCD 16x2 no modo de 4 bits em P2: RS em P2.0, R/W em P2.1, E em P2.2,
# D4-D7 em P2.4-P2.7; teclado em P1
lcd       rs=P2.0 rw=P2.1 e=P2.2 dados=P2.4-P2.7
teclado   linhas=P1.0-P1.3 colunas=P1.4-P1.7
botao     INT0 INT1
serial    9600
)"},
};

}  // namespace ktx::board
