; $MOD51 need not be the first line: here it comes after $NOLIST.
$NOLIST
$MOD51
$LIST
        ORG     0
        SETB    P1.0                    ; => D2 90
        MOV     TMOD,#21H               ; => 75 89 21
; With $MOD51 written, its names keep their meaning: defining one again
; is the error ASM51 gives.
RESET:  NOP                             ; => 00 ; erro: símbolo duplicado: RESET (já definido pelo arquivo mod51)
        END
