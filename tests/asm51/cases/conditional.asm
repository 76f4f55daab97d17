$MOD51
; Conditional assembly: $SET and $RESET name the conditions, $IF, $ELSEIF
; and $ELSE choose the lines, nested two deep and more.
$SET(KIT, VELOCIDADE = 2)
$RESET(DEPURAR)
        ORG     0
$IF KIT
        MOV     A,#1                    ; => 74 01
$IF (VELOCIDADE = 1)
        MOV     B,#10                   ; => -
$ELSEIF (VELOCIDADE = 2)
        MOV     B,#20                   ; => 75 F0 14
$IF DEPURAR
        CPL     P1.0                    ; => -
$ELSE
        SETB    P1.1                    ; => D2 91
$ENDIF
$ELSE
        MOV     B,#30                   ; => -
$ENDIF
$ELSE
        MOV     A,#2                    ; => -
$IF (VELOCIDADE = 2)
        MOV     B,#99                   ; => -
$ELSE
        MOV     B,#98                   ; => -
$ENDIF
$ENDIF
$IF NOT DEPURAR
        CLR     A                       ; => E4
$ENDIF
$IF (VELOCIDADE > 1) AND KIT
        INC     A                       ; => 04
$ENDIF
$SET(N = VELOCIDADE * 10)
$IF N = 20
        MOV     R0,#20                  ; => 78 14
$ELSEIF INDEFINIDO
        MOV     R0,#0                   ; => -
$ENDIF
; The lines of a branch not taken are not read: no errors, no labels, no END.
$IF DEPURAR
ROTULO: isto não é assembly
        END
$ELSE
ROTULO: NOP                             ; => 00
$ENDIF
        SJMP    ROTULO                  ; => 80 FD
$SET(VELOCIDADE = 3)
$IF VELOCIDADE = 3
        NOP                             ; => 00
$ENDIF
        END
