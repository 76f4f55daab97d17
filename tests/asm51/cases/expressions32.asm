$MOD51
; Expressions are worked out in 32 bits; only the final value has to fit
; the field it goes into.
        ORG     0
RECARGA EQU     65536-10000             ; => -
        MOV     TH0,#HIGH RECARGA       ; => 75 8C D8
        MOV     TL0,#LOW RECARGA        ; => 75 8A F0
        MOV     TH0,#HIGH(65536-10000)  ; => 75 8C D8
        MOV     DPTR,#100000-50000      ; => 90 C3 50
        MOV     A,#-10/2                ; => 74 FB
        MOV     A,#-256 SHR 8           ; => 74 FF
        MOV     A,#(1 SHL 20) SHR 16    ; => 74 10
        MOV     A,#-1 LT 0              ; => 74 FF
        MOV     DPTR,#-2                ; => 90 FF FE
GRANDE  EQU     12345678H               ; => -
        MOV     A,#LOW GRANDE           ; => 74 78
        MOV     DPTR,#GRANDE SHR 16     ; => 90 12 34
        MOV     DPTR,#GRANDE AND 0FFFFH ; => 90 56 78
        DW      70000-10000, -1         ; => EA 60 FF FF
        DW      70000                   ; => 00 00 ; erro: o valor 11170H (70000) não cabe nos 16 bits de DW
        MOV     DPTR,#GRANDE            ; => 90 00 00 ; erro: o valor 12345678H (305419896) não cabe em 16 bits
        LJMP    10000H                  ; => 02 00 00 ; erro: o endereço 10000H fica fora da memória de código
; A name whose definition fails has one error; its uses add none.
X       EQU     5/0                     ; => - ; erro: divisão por zero
        MOV     A,#X                    ; => 74 00
        DB      X+1                     ; => 00
Y       EQU                             ; => - ; erro: EQU precisa de um valor
        MOV     A,#Y                    ; => 74 00
Z       EQU     (1+                     ; erro: falta um valor na expressão
        MOV     A,#Z                    ; => 74 00
PORTA   DATA    100H                    ; erro: endereço de dados 0100H fora da faixa
        MOV     PORTA,#1                ; => 75 00 01
        END
