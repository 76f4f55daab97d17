$MOD51
; Without END the program is assembled to its last line, as A51 does.
        ORG     0
        MOV     A,#1                    ; => 74 01
        SJMP    $                       ; => 80 FE ; aviso: falta END: o programa foi montado até a sua última linha
