$MOD51
; Lines of a branch not taken are listed as they are written, without
; address or code; $NOCOND leaves them out, $COND lists them again.
$SET(LCD)
$RESET(GRANDE)
        ORG     0
$IF LCD
        MOV     P2,#38H         ; the LCD's function set
$IF GRANDE
        MOV     P2,#3CH         ; 5x10 dots
$ELSE
        MOV     P2,#0CH         ; display on
$ENDIF
$ELSE
        MOV     P2,#0C0H        ; the 7-segment display's zero
$IF GRANDE
        MOV     P2,#0F9H
$ENDIF
$ENDIF
$NOCOND
$IF NOT LCD
        CLR     P3.2            ; not in the listing
        CLR     P3.3            ; not in the listing
$ELSE
        SETB    P3.2
$ENDIF
$COND
        END
