$TITLE(no MOD51 here)
$NOMOD51
; With $NOMOD51 the SFR names are unknown.
        ORG     0
        SETB    P1.0
        MOV     A,#LOW(TABLE)
        MOV     DPTR,#TABLE
        CJNE    A,#'x',NEXT
NEXT:   PUSH    A
TABLE:  DB      1,2,3,256
        END
