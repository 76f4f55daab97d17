; A program as students write it: no $MOD51, yet P1, TMOD and TR0 are
; known; its own label RESET and its own T1 win over the 8051's names.
        ORG     0
RESET:  LJMP    INICIO
T1      EQU     30H             ; a variable, not the timer 1 input pin
        ORG     30H
INICIO: MOV     TMOD,#01H
        SETB    TR0
        MOV     T1,#0
        CPL     P1.0
        SJMP    RESET
        END
