$MOD51
; Lines of a branch not taken are listed as they are written, without
; address or code; $NOCOND leaves them out, $COND lists them again.
$SET(LCD)
        ORG     0
$IF LCD
        MOV     P2,#38H         ; the LCD's function set
$ELSE
        MOV     P2,#0C0H        ; the 7-segment display's zero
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
