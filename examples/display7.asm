; display7.asm - display de 7 segmentos
;
; Conta de 0 a 9 num display de 7 segmentos de anodo comum ligado a P1
; (segmento aceso com o bit em 0), trocando de algarismo a cada 500 ms.
;
; Ligações supostas: P1.0 = a, P1.1 = b, P1.2 = c, P1.3 = d, P1.4 = e,
; P1.5 = f, P1.6 = g, P1.7 = ponto decimal. Outra ligação pede só outra
; tabela de segmentos. No kit virtual, os LEDs de P1 mostram os segmentos.

$NOMOD51
P1      DATA    90H             ; porta 1: os segmentos

        ORG     0000H
INICIO: MOV     DPTR,#TABELA    ; a tabela dos algarismos
        MOV     R4,#0           ; algarismo a mostrar
MOSTRA: MOV     A,R4
        MOVC    A,@A+DPTR       ; segmentos do algarismo
        MOV     P1,A
        ACALL   ESPERA
        ACALL   ESPERA          ; 500 ms
        INC     R4
        CJNE    R4,#10,MOSTRA   ; depois do 9, volta ao 0
        SJMP    INICIO

; ESPERA: cerca de 250 ms. Usa R5, R6 e R7.
ESPERA: MOV     R5,#2
ESP1:   MOV     R6,#240
ESP2:   MOV     R7,#240
ESP3:   DJNZ    R7,ESP3
        DJNZ    R6,ESP2
        DJNZ    R5,ESP1
        RET

; Segmentos de 0 a 9 (bit em 0 acende: anodo comum), bits 7 a 0 = p g f e d c b a.
TABELA: DB      0C0H            ; 0
        DB      0F9H            ; 1
        DB      0A4H            ; 2
        DB      0B0H            ; 3
        DB      099H            ; 4
        DB      092H            ; 5
        DB      082H            ; 6
        DB      0F8H            ; 7
        DB      080H            ; 8
        DB      090H            ; 9

        END
