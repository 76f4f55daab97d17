; int_externa.asm - interrupção externa
;
; Cada descida do pino INT0 (P3.2), por exemplo um botão que liga o pino ao
; terra, pede a interrupção externa 0. A rotina de interrupção soma 1 a um
; contador e o mostra em binário nos LEDs de P1 (LED aceso = bit 1).
;
; Com IT0 = 1 a interrupção é pedida pela borda de descida: um botão
; mantido apertado conta uma só vez.

$NOMOD51
P1      DATA    90H             ; porta 1: os LEDs do kit
IT0     BIT     88H             ; INT0 pela borda de descida
EX0     BIT     0A8H            ; habilita a interrupção externa 0
EA      BIT     0AFH            ; habilita as interrupções
CONTADOR DATA   30H             ; quantas vezes INT0 desceu

        ORG     0000H
        LJMP    INICIO
        ORG     0003H           ; vetor da interrupção externa 0
        LJMP    EXTERNA

        ORG     0030H
INICIO: MOV     CONTADOR,#0
        MOV     P1,#00H         ; LEDs apagados
        SETB    IT0
        SETB    EX0
        SETB    EA
PRINC:  SJMP    PRINC           ; tudo acontece na interrupção

; EXTERNA: conta uma descida de INT0 e mostra o contador.
EXTERNA:PUSH    ACC
        INC     CONTADOR
        MOV     A,CONTADOR
        MOV     P1,A            ; LED aceso com o bit em 1
        POP     ACC
        RETI

ACC     DATA    0E0H            ; o acumulador, guardado na interrupção

        END
