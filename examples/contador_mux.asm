; contador_mux.asm - contador em quatro displays multiplexados
;
; Conta 0000, 0001, 0002, ... 9999 e volta a 0000, um passo a cada 200 ms,
; em quatro displays de 7 segmentos de ânodo comum multiplexados.
;
; Ligações supostas (placa "display_mux" do kit virtual): os segmentos a-g
; e o ponto em P0.0 a P0.7, comuns a todos os displays (segmento aceso com
; o bit em 0); a seleção dos dígitos em P2.0 (o da esquerda) a P2.3 (o da
; direita), cada um ligado com o seu bit em 0 (o transistor do dígito).
;
; O temporizador 0, no modo 1, pede a sua interrupção a cada 2 ms; a rotina
; apaga o dígito aceso, põe os segmentos do próximo e o liga: cada dígito
; fica aceso 2 ms de cada 8 ms, rápido demais para o olho ver a troca. A
; cada 100 interrupções (200 ms) ela avisa o programa principal, que soma 1
; ao número. 2 ms = 1843 ciclos de máquina a 11,0592 MHz: o temporizador
; parte de 65536 - 1843 = 63693 = 0F8CDH.

$NOMOD51
P0      DATA    80H             ; segmentos dos displays
P2      DATA    0A0H            ; seleção dos dígitos
TMOD    DATA    89H             ; modo dos temporizadores
TL0     DATA    8AH             ; temporizador 0, byte baixo
TH0     DATA    8CH             ; temporizador 0, byte alto
PSW     DATA    0D0H            ; palavra de estado (banco de registradores)
SP      DATA    81H             ; ponteiro da pilha
ACC     DATA    0E0H            ; o acumulador
DPL     DATA    82H             ; ponteiro de dados, byte baixo
DPH     DATA    83H             ; ponteiro de dados, byte alto
TR0     BIT     8CH             ; liga o temporizador 0
ET0     BIT     0A9H            ; habilita a interrupção do temporizador 0
EA      BIT     0AFH            ; habilita as interrupções

NUMERO  DATA    30H             ; 30H a 33H: os algarismos, o milhar primeiro
VEZ     DATA    34H             ; o dígito aceso agora (0 a 3)
TIQUES  DATA    35H             ; interrupções que faltam para o próximo passo
PASSO   BIT     00H             ; 20H.0: hora de somar 1

RECARGA EQU     0F8CDH          ; 2 ms até transbordar
TPASSO  EQU     100             ; 100 x 2 ms = 200 ms por passo

        ORG     0000H
        LJMP    INICIO
        ORG     000BH           ; vetor da interrupção do temporizador 0
        LJMP    MUX

        ORG     0030H
INICIO: MOV     SP,#4FH         ; a pilha acima das variáveis
        MOV     P2,#0FFH        ; todos os dígitos desligados
        MOV     R0,#NUMERO      ; o número começa em 0000
ZERA:   MOV     @R0,#0
        INC     R0
        CJNE    R0,#NUMERO+4,ZERA
        MOV     VEZ,#0
        MOV     TIQUES,#TPASSO
        CLR     PASSO
        MOV     TMOD,#01H       ; temporizador 0 no modo 1 (16 bits)
        MOV     TH0,#HIGH RECARGA
        MOV     TL0,#LOW RECARGA
        SETB    ET0
        SETB    EA
        SETB    TR0
; O programa principal: a cada aviso da interrupção, soma 1 ao número,
; algarismo por algarismo, da unidade para o milhar.
CONTA:  JNB     PASSO,CONTA     ; espera o próximo passo
        CLR     PASSO
        MOV     R0,#NUMERO+3    ; a unidade
SOMA:   INC     @R0
        CJNE    @R0,#10,CONTA   ; sem vai-um: pronto
        MOV     @R0,#0          ; passou de 9: 0 e vai um
        DEC     R0
        CJNE    R0,#NUMERO-1,SOMA ; depois do milhar, 9999 + 1 = 0000
        SJMP    CONTA

; MUX: a cada 2 ms. Acende o próximo dígito e conta o tempo do passo. Usa
; o banco de registradores 1, para não mexer no R0 do programa principal.
MUX:    PUSH    ACC
        PUSH    PSW
        PUSH    DPL
        PUSH    DPH
        MOV     PSW,#08H        ; banco 1
        MOV     TH0,#HIGH RECARGA
        MOV     TL0,#LOW RECARGA
        MOV     P2,#0FFH        ; apaga o dígito antes de trocar os segmentos
        MOV     A,VEZ
        ADD     A,#NUMERO
        MOV     R0,A
        MOV     A,@R0           ; o algarismo da vez
        MOV     DPTR,#SEGMENTOS
        MOVC    A,@A+DPTR
        MOV     P0,A            ; os seus segmentos
        MOV     A,VEZ
        MOV     DPTR,#SELECAO
        MOVC    A,@A+DPTR
        MOV     P2,A            ; liga só o dígito da vez
        INC     VEZ
        MOV     A,VEZ
        CJNE    A,#4,MUX1
        MOV     VEZ,#0          ; depois do quarto, o primeiro
MUX1:   DJNZ    TIQUES,MUXF
        MOV     TIQUES,#TPASSO
        SETB    PASSO           ; 200 ms: avisa o programa principal
MUXF:   POP     DPH
        POP     DPL
        POP     PSW
        POP     ACC
        RETI

; Segmentos de 0 a 9 (bit em 0 acende: ânodo comum), bits 7 a 0 = p g f e d c b a.
SEGMENTOS:
        DB      0C0H, 0F9H, 0A4H, 0B0H, 099H ; 0 1 2 3 4
        DB      092H, 082H, 0F8H, 080H, 090H ; 5 6 7 8 9
; Seleção de cada dígito, da esquerda para a direita (P2.4 a P2.7 ficam em 1).
SELECAO:
        DB      0FEH, 0FDH, 0FBH, 0F7H

        END
