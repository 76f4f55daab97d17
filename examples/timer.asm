; timer.asm - interrupção do temporizador 0
;
; O temporizador 0, no modo 1 (16 bits), transborda a cada 50 ms e pede a
; sua interrupção. A rotina de interrupção conta 20 transbordos (1 segundo)
; e então inverte o LED do bit 0 de P1. O programa principal fica livre:
; aqui ele só espera, mas poderia fazer outra coisa.
;
; 50 ms = 46080 ciclos de máquina a 11,0592 MHz; o temporizador conta de
; 65536 - 46080 = 19456 = 4C00H até transbordar.

$NOMOD51
P1      DATA    90H             ; porta 1: os LEDs do kit
TMOD    DATA    89H             ; modo dos temporizadores
TL0     DATA    8AH             ; temporizador 0, byte baixo
TH0     DATA    8CH             ; temporizador 0, byte alto
TR0     BIT     8CH             ; liga o temporizador 0
ET0     BIT     0A9H            ; habilita a interrupção do temporizador 0
EA      BIT     0AFH            ; habilita as interrupções

CONTA   EQU     20              ; transbordos por segundo
RECARGA EQU     4C00H           ; valor inicial do temporizador (50 ms)

        ORG     0000H
        LJMP    INICIO
        ORG     000BH           ; vetor da interrupção do temporizador 0
        LJMP    TEMPO

        ORG     0030H
INICIO: MOV     P1,#0FFH        ; LEDs apagados
        MOV     R2,#CONTA       ; R2 conta os transbordos
        MOV     TMOD,#01H       ; temporizador 0 no modo 1 (16 bits)
        MOV     TH0,#HIGH RECARGA
        MOV     TL0,#LOW RECARGA
        SETB    ET0
        SETB    EA
        SETB    TR0             ; o temporizador começa a contar
PRINC:  SJMP    PRINC           ; o programa principal só espera

; TEMPO: a cada 50 ms. Recarrega o temporizador; a cada CONTA vezes
; inverte o LED do bit 0.
TEMPO:  MOV     TH0,#HIGH RECARGA
        MOV     TL0,#LOW RECARGA
        DJNZ    R2,FIM
        MOV     R2,#CONTA
        CPL     P1.0            ; um segundo se passou
FIM:    RETI

        END
