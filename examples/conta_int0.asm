; conta_int0.asm - contador de toques num botão pela interrupção externa 0
;
; Um botão entre o pino INT0 (P3.2) e o terra: cada toque faz o pino descer
; e pede a interrupção externa 0, cuja rotina soma 1 a um contador e o mostra
; em binário nos LEDs de P1 (LED aceso = bit em 1).
;
; Com IT0 = 1 a interrupção é pedida pela borda de descida: um botão mantido
; apertado conta uma só vez, e o próximo toque só conta depois de soltá-lo.
;
; Ligações supostas (placa "padrao" do kit virtual): o botão INT0 em P3.2,
; os LEDs em P1.

$NOMOD51
P1      DATA    90H             ; porta 1: os LEDs do kit
IT0     BIT     88H             ; INT0 pela borda de descida
EX0     BIT     0A8H            ; habilita a interrupção externa 0
EA      BIT     0AFH            ; habilita as interrupções
TOQUES  DATA    30H             ; quantas vezes INT0 desceu

        ORG     0000H
        LJMP    INICIO
        ORG     0003H           ; vetor da interrupção externa 0
        LJMP    TOQUE

        ORG     0030H
INICIO: MOV     TOQUES,#0
        MOV     P1,#00H         ; LEDs apagados: contagem 0
        SETB    IT0             ; borda de descida
        SETB    EX0
        SETB    EA
PRINC:  SJMP    PRINC           ; tudo acontece na interrupção

; TOQUE: o botão foi apertado; conta e mostra.
TOQUE:  INC     TOQUES
        MOV     P1,TOQUES
        RETI

        END
