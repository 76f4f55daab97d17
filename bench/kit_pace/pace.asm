; pace.asm - every peripheral of the lab board busy at once, for
; bench_kit_pace: four multiplexed digits (P0 segments, P2.0-P2.3 select),
; the keypad scanned on P1, a character written to the LCD (data on P1, RS
; on P3.6, E on P3.7) in every slot, a byte sent on the serial line
; whenever it is free, and timer 0 counting the pulses on T0. One slot is
; about 300 machine cycles.

$NOMOD51
P0      DATA    80H
P1      DATA    90H
P2      DATA    0A0H
SP      DATA    81H
TMOD    DATA    89H
TH1     DATA    8DH
SCON    DATA    98H
SBUF    DATA    99H
TR0     BIT     8CH
TR1     BIT     8EH
TI      BIT     99H
RS      BIT     0B6H
E       BIT     0B7H
TECLAS  DATA    30H

        ORG     0000H
        LJMP    INICIO

        ORG     0030H
INICIO: MOV     SP,#60H
        MOV     TMOD,#25H       ; timer 1 in mode 2 (the rate), timer 0 counts T0
        MOV     TH1,#0FDH       ; 9600 bit/s
        SETB    TR1
        SETB    TR0
        MOV     SCON,#52H       ; mode 1, TI = 1
        CLR     E
        MOV     R7,#20          ; the LCD starts up
ESPL:   ACALL   ESPERA
        DJNZ    R7,ESPL
        MOV     A,#38H          ; 8 bits, 2 lines
        ACALL   COMANDO
        MOV     A,#0CH          ; display on
        ACALL   COMANDO
        MOV     A,#06H
        ACALL   COMANDO
        MOV     A,#01H          ; clear
        ACALL   COMANDO
        ACALL   ESPERA
        ACALL   ESPERA
        MOV     R4,#0           ; the digit lit in this slot
        MOV     R3,#'A'         ; the next character
LACO:   MOV     P2,#0FFH        ; one digit of the four
        MOV     A,R4
        MOV     DPTR,#SEGS
        MOVC    A,@A+DPTR
        MOV     P0,A
        MOV     A,R4
        MOV     DPTR,#SELS
        MOVC    A,@A+DPTR
        MOV     P2,A
        INC     R4
        ANL     04H,#03H        ; R4 modulo 4
        MOV     R2,#0FEH        ; the keypad: each row low in turn
VARRE:  MOV     P1,R2
        MOV     A,P1
        ANL     TECLAS,A
        MOV     A,R2
        RL      A
        MOV     R2,A
        CJNE    R2,#0EFH,VARRE
        MOV     P1,#0FFH
        SETB    RS              ; a character to the LCD
        MOV     P1,R3
        SETB    E
        CLR     E
        MOV     P1,#0FFH
        JNB     TI,SEGUE        ; a byte on the line when it is free
        CLR     TI
        MOV     SBUF,R3
SEGUE:  INC     R3
        CJNE    R3,#'Z'+1,PAUSA
        MOV     R3,#'A'
PAUSA:  MOV     R5,#100
        DJNZ    R5,$
        SJMP    LACO

COMANDO:CLR     RS
        MOV     P1,A
        SETB    E
        CLR     E
        MOV     P1,#0FFH
        ACALL   ESPERA
        RET

ESPERA: MOV     R6,#2           ; about 1 ms
ESP1:   MOV     R5,#229
        DJNZ    R5,$
        DJNZ    R6,ESP1
        RET

SEGS:   DB      0F9H,0A4H,0B0H,99H      ; "1234", common anode
SELS:   DB      0FEH,0FDH,0FBH,0F7H

        END
