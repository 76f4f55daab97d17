$MOD51
; EQU and SET may give a register a second name, as in ASM51.
        ORG     0
CONT    EQU     R7                      ; => -
PTR     EQU     R0                      ; => -
ACUM    EQU     A                       ; => -
        MOV     CONT,#10                ; => 7F 0A
LACO:   MOV     A,CONT                  ; => EF
        MOV     @PTR,A                  ; => F6
        MOV     ACUM,P1                 ; => E5 90
        DJNZ    CONT,LACO               ; => DF FA
        INC     PTR                     ; => 08
        MOVX    A,@PTR                  ; => E2
OUTRO   EQU     CONT                    ; => -
        MOV     OUTRO,A                 ; => FF
R       SET     R1                      ; => -
        MOV     A,@R                    ; => E7
R       SET     R2                      ; => -
        MOV     A,R                     ; => EA
; Only A and R0 to R7 take a second name.
DP      EQU     DPTR                    ; erro: EQU e SET só dão nome aos registradores A e R0 a R7, não a DPTR
        INC     DP                      ; => 05 00
CARRY   EQU     C                       ; erro: não a C
; A second name is known from its own line on, and it is not a value.
        MOV     A,DEPOIS                ; => E5 00 ; erro: DEPOIS dá nome a um registrador e precisa ser definido antes da linha que o usa
DEPOIS  EQU     R3                      ; => -
        MOV     A,#CONT                 ; => 74 00 ; erro: CONT é o registrador R7, não um valor
CONT    EQU     R6                      ; erro: símbolo duplicado: CONT (já definido na linha 4)
        END
