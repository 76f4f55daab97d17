; conta_t0.asm - contador de pulsos no pino T0
;
; O temporizador 0 no modo de contador (C/T = 1) soma 1 a cada descida do
; pino T0 (P3.4), sem ajuda do programa; o programa só mostra a contagem de
; 16 bits nos LEDs: o byte baixo (TL0) em P1 e o alto (TH0) em P2 (LED
; aceso = bit em 1).
;
; O 8051 olha o pino uma vez por ciclo de máquina e conta quando o vê em 1
; e depois em 0: cada nível deve durar ao menos um ciclo de máquina, e a
; maior frequência que ele conta é 11,0592 MHz / 24 = 460800 Hz.
;
; Ligações supostas (placa "padrao" do kit virtual): a fonte de pulsos T0
; em P3.4, os LEDs em P1 e P2.

$NOMOD51
P1      DATA    90H             ; LEDs: byte baixo da contagem
P2      DATA    0A0H            ; LEDs: byte alto da contagem
TMOD    DATA    89H             ; modo dos temporizadores
TL0     DATA    8AH             ; temporizador 0, byte baixo
TH0     DATA    8CH             ; temporizador 0, byte alto
TR0     BIT     8CH             ; liga o temporizador 0

        ORG     0000H
INICIO: MOV     TMOD,#05H       ; temporizador 0: modo 1 (16 bits), contador
        MOV     TH0,#0
        MOV     TL0,#0
        SETB    TR0             ; começa a contar
MOSTRA: MOV     P1,TL0
        MOV     P2,TH0
        SJMP    MOSTRA

        END
