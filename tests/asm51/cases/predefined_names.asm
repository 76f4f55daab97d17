; No $MOD51 and no $NOMOD51: the 8051's names are known, as in ASM51 and
; A51, with one warning; names the program defines itself win over them.
        ORG     0                       ; => - ; aviso: o programa não escreve $MOD51 nem $NOMOD51
RESET:  LJMP    INICIO                  ; => 02 00 30
T1      EQU     40H                     ; => -
        ORG     30H
INICIO: MOV     TMOD,#01H               ; => 75 89 01
        SETB    TR0                     ; => D2 8C
        MOV     T1,#0                   ; => 75 40 00
        JNB     TF0,$                   ; => 30 8D FD
        CPL     P1.0                    ; => B2 90
        MOV     A,SBUF                  ; => E5 99
        ORG     TIMER1                  ; => -
        SJMP    RESET                   ; => 80 E3
        END
