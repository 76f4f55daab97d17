; Definitions come from an include file; part of the listing is switched off.
$INCLUDE(golden_defs.inc)
        ORG     0
        MOV     R0,#BUFFER
$NOLIST
        MOV     @R0,#LIMIT      ; not listed
$LIST
        MOV     A,#LIMIT+1
        END
