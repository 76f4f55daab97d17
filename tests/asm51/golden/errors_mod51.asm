$MOD51
$INCLUDE(ACC.INC)
; A program with the usual first mistakes.
        ORG     0
START:  MOV     A,#300          ; too big for a byte
        MOV     ACC.7,C
        JB      ACC.9,START
        SJMP    FAR             ; too far for SJMP
        AJMP    900H            ; another 2 KB page
        MOV     A,@DPTR         ; not an 8051 form
        MOV     R1,LOOP2        ; never defined
START:  NOP                     ; defined twice
        ORG     200H
FAR:    RET
