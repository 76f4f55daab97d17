; teclado.asm - teclado de matriz 4 x 4
;
; Varre um teclado de 16 teclas e guarda o número da tecla apertada (0 a
; 15) no endereço 30H da RAM interna, e 0FFH enquanto nenhuma está
; apertada. Acompanhe o valor na janela "Memória RAM Interna".
;
; Ligações supostas: as linhas do teclado em P1.0 a P1.3 (saídas), as
; colunas em P1.4 a P1.7 (entradas, em 1 quando soltas). Para varrer uma
; linha o programa põe só ela em 0 e lê as colunas: a coluna em 0 é a da
; tecla apertada. Tecla = 4 x linha + coluna.

$NOMOD51
P1      DATA    90H             ; porta 1: o teclado
TECLA   DATA    30H             ; a tecla apertada, ou 0FFH

        ORG     0000H
INICIO: MOV     TECLA,#0FFH
VARRE:  MOV     R3,#0           ; linha a varrer
        MOV     A,#0FEH         ; linha 0 em 0, colunas em 1
LINHA:  MOV     P1,A
        MOV     R2,A            ; guarda o padrão da linha
        MOV     A,P1            ; lê as colunas
        SWAP    A               ; colunas nos bits 0 a 3
        ANL     A,#0FH
        CJNE    A,#0FH,ACHOU    ; alguma coluna em 0: tecla apertada
        MOV     A,R2
        RL      A               ; a próxima linha em 0
        ORL     A,#0F0H         ; colunas sempre em 1 (entradas)
        INC     R3
        CJNE    R3,#4,LINHA
        MOV     TECLA,#0FFH     ; nenhuma tecla
        SJMP    VARRE

; A tem as colunas (0 na apertada): acha o número da coluna em R4.
ACHOU:  MOV     R4,#0
COLUNA: RRC     A               ; bit da coluna vai para o transporte
        JNC     NUMERO          ; 0: é esta coluna
        INC     R4
        SJMP    COLUNA
NUMERO: MOV     A,R3            ; tecla = 4 x linha + coluna
        RL      A
        RL      A
        ADD     A,R4
        MOV     TECLA,A
        SJMP    VARRE

        END
