; serial.asm - comunicação serial
;
; Configura a porta serial para 9600 bits/s, 8 bits, sem paridade, 1 bit
; de parada (o temporizador 1 no modo 2 gera a taxa: com 11,0592 MHz, a
; recarga 0FDH dá 9600 bits/s), manda uma saudação e depois devolve cada
; caractere que recebe (eco).
;
; Ligue um terminal à porta serial do kit com 9600 8N1. Enquanto este
; programa roda, a porta serial é dele, e não do programa do PC.

$NOMOD51
TMOD    DATA    89H             ; modo dos temporizadores
TH1     DATA    8DH             ; recarga do temporizador 1
SCON    DATA    98H             ; controle da porta serial
SBUF    DATA    99H             ; dado transmitido ou recebido
TR1     BIT     8EH             ; liga o temporizador 1
RI      BIT     98H             ; chegou um caractere
TI      BIT     99H             ; o caractere anterior já saiu

CR      EQU     0DH             ; retorno do carro
LF      EQU     0AH             ; nova linha

        ORG     0000H
INICIO: MOV     TMOD,#20H       ; temporizador 1 no modo 2 (recarga automática)
        MOV     TH1,#0FDH       ; 9600 bits/s
        SETB    TR1
        MOV     SCON,#52H       ; modo 1 (8 bits), recepção ligada, TI = 1
        MOV     DPTR,#SAUDA
TEXTO:  CLR     A
        MOVC    A,@A+DPTR
        JZ      ECO
        ACALL   ENVIA
        INC     DPTR
        SJMP    TEXTO
ECO:    JNB     RI,ECO          ; espera um caractere
        MOV     A,SBUF
        CLR     RI
        ACALL   ENVIA           ; e o devolve
        SJMP    ECO

; ENVIA: transmite o caractere de A.
ENVIA:  JNB     TI,ENVIA        ; espera o anterior sair
        CLR     TI
        MOV     SBUF,A
        RET

SAUDA:  DB      'Ola! Aqui fala o KTX-5170.',CR,LF,0

        END
