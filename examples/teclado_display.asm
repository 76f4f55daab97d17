; teclado_display.asm - teclado 4 x 4 e display de 7 segmentos
;
; Varre um teclado de 16 teclas e mostra a última tecla apertada no display
; da direita, em hexadecimal: as teclas 0 a 9 e A a D como estão escritas,
; "*" como E e "#" como F. Antes da primeira tecla o display mostra "-".
;
; Ligações supostas (placa "display_mux" do kit virtual):
; - teclado: as linhas em P1.0 a P1.3 (saídas), as colunas em P1.4 a P1.7
;   (entradas, em 1 quando soltas); teclas, linha por linha: 1 2 3 A,
;   4 5 6 B, 7 8 9 C, * 0 # D;
; - displays de ânodo comum: os segmentos a-g e o ponto em P0.0 a P0.7
;   (aceso com o bit em 0), a seleção dos dígitos em P2.0 a P2.3 (ligado
;   com o bit em 0). Só o dígito da direita (P2.3) é usado: ele fica ligado
;   o tempo todo, sem multiplexação.
;
; Para varrer uma linha o programa põe só ela em 0 e lê as colunas: a
; coluna em 0 é a da tecla apertada, e a tecla é 4 x linha + coluna. Depois
; de mostrar a tecla, espera que ela seja solta antes de varrer de novo.

$NOMOD51
P0      DATA    80H             ; segmentos
P1      DATA    90H             ; teclado
P2      DATA    0A0H            ; seleção dos dígitos

        ORG     0000H
INICIO: MOV     P0,#0BFH        ; "-": só o segmento g
        MOV     P2,#0F7H        ; só o dígito da direita ligado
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
        SJMP    VARRE           ; nenhuma tecla: varre de novo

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
        MOV     DPTR,#SEGMENTOS
        MOVC    A,@A+DPTR       ; os segmentos da tecla
        MOV     P0,A            ; mostra
; Espera soltar: todas as linhas em 0, até as colunas voltarem a 1.
SOLTA:  MOV     P1,#0F0H
        MOV     A,P1
        ANL     A,#0F0H
        CJNE    A,#0F0H,SOLTA
        SJMP    VARRE

; Segmentos de cada tecla (bit em 0 acende), na ordem das teclas:
; bits 7 a 0 = p g f e d c b a.
SEGMENTOS:
        DB      0F9H, 0A4H, 0B0H, 088H ; 1 2 3 A
        DB      099H, 092H, 082H, 083H ; 4 5 6 b
        DB      0F8H, 080H, 090H, 0C6H ; 7 8 9 C
        DB      086H, 0C0H, 08EH, 0A1H ; E (*) 0 F (#) d

        END
