$MOD51
; Blinks the LED on P1.0 and sends "OK" on the serial port at 9600 baud.
COUNT   EQU     200             ; delay loops
STACK   IDATA   60H
FLAGS   DATA    20H
READY   BIT     FLAGS.0

        ORG     0
        LJMP    MAIN
        ORG     TIMER0
        RETI

        ORG     30H
MAIN:   MOV     SP,#STACK-1
        MOV     TMOD,#00100000B ; timer 1, mode 2
        MOV     TH1,#-3         ; 9600 baud at 11.0592 MHz
        SETB    TR1
        MOV     SCON,#50H
        MOV     DPTR,#MSG
SEND:   CLR     A
        MOVC    A,@A+DPTR
        JZ      BLINK
        CALL    PUTC
        INC     DPTR
        SJMP    SEND
BLINK:  CPL     P1.0
        CALL    DELAY
        SETB    READY
        JMP     BLINK

PUTC:   MOV     SBUF,A
        JNB     TI,$
        CLR     TI
        RET

DELAY:  MOV     R7,#COUNT
D1:     MOV     R6,#0FFH
        DJNZ    R6,$
        DJNZ    R7,D1
        RET

MSG:    DB      'OK',0DH,0AH,0
        END
