; lcd_4bits.asm - LCD no modo de 4 bits, com um caractere criado na CGRAM
;
; Escreve "LCD em 4 bits" na primeira linha e, na segunda, "Ola, 8051!"
; entre dois corações, um caractere desenhado pelo programa na CGRAM do
; LCD (16 x 2, controlador HD44780).
;
; Ligações supostas (placa "lcd_4bits" do kit virtual): RS em P2.0, R/W em
; P2.1, E em P2.2, os dados D4 a D7 em P2.4 a P2.7 (D0 a D3 soltos).
;
; No modo de 4 bits cada byte vai em dois pulsos de E, o nibble alto
; primeiro. A partida é a da folha de dados, com atrasos fixos: 20 ms para
; o LCD se iniciar ao ligar, e três vezes 3 (modo de 8 bits) antes do 2
; que passa ao modo de 4 bits. Daí em diante, como R/W está ligado, o
; programa lê o bit de ocupado (BF, em D7) antes de cada escrita, em vez
; de esperar um tempo fixo.
;
; O caractere 0 da CGRAM aparece também no código 8: as linhas de texto
; terminam em 0, por isso o coração é escrito como 8.

$NOMOD51
P2      DATA    0A0H            ; porta 2: o LCD
ACC     DATA    0E0H            ; o acumulador
RS      BIT     0A0H            ; P2.0: 0 comando, 1 dado
RW      BIT     0A1H            ; P2.1: 0 escrita, 1 leitura
E       BIT     0A2H            ; P2.2: o LCD lê na descida de E

CORACAO EQU     8               ; o caractere 0 da CGRAM

        ORG     0000H
INICIO: CLR     E               ; E em 0 antes de tudo (o RESET deixa P2 em 1)
        CLR     RW
        CLR     RS
        MOV     R5,#20          ; o LCD precisa de mais de 15 ms ao ligar
        ACALL   ATRASO
        MOV     A,#30H          ; 3: modo de 8 bits, primeira vez
        ACALL   NIBBLE
        MOV     R5,#5           ; mais de 4,1 ms
        ACALL   ATRASO
        MOV     A,#30H          ; segunda vez
        ACALL   NIBBLE
        MOV     R5,#1           ; mais de 100 us
        ACALL   ATRASO
        MOV     A,#30H          ; terceira vez
        ACALL   NIBBLE
        MOV     R5,#1
        ACALL   ATRASO
        MOV     A,#20H          ; 2: passa ao modo de 4 bits
        ACALL   NIBBLE
; Daqui em diante o bit de ocupado diz quando o LCD está livre.
        MOV     A,#28H          ; 4 bits, 2 linhas, caracteres 5 x 8
        ACALL   COMANDO
        MOV     A,#0CH          ; mostrador ligado, sem cursor
        ACALL   COMANDO
        MOV     A,#06H          ; o cursor anda para a direita
        ACALL   COMANDO
        MOV     A,#01H          ; limpa o mostrador
        ACALL   COMANDO
        MOV     A,#40H          ; endereço 0 da CGRAM: o caractere 0
        ACALL   COMANDO
        MOV     DPTR,#DESENHO
        MOV     R4,#8           ; oito linhas de 5 pontos
CGRAM:  CLR     A
        MOVC    A,@A+DPTR
        ACALL   DADO
        INC     DPTR
        DJNZ    R4,CGRAM
        MOV     A,#80H          ; de volta à DDRAM, início da primeira linha
        ACALL   COMANDO
        MOV     DPTR,#LINHA1
        ACALL   TEXTO
        MOV     A,#0C0H         ; início da segunda linha
        ACALL   COMANDO
        MOV     DPTR,#LINHA2
        ACALL   TEXTO
PARADO: SJMP    PARADO          ; o texto fica no mostrador

; COMANDO: manda o comando de A ao LCD, quando ele estiver livre.
COMANDO:ACALL   LIVRE
        CLR     RS
        SJMP    BYTE
; DADO: manda o dado de A (um caractere, ou uma linha da CGRAM) ao LCD.
DADO:   ACALL   LIVRE
        SETB    RS
; BYTE: manda A em dois nibbles, o alto primeiro.
BYTE:   PUSH    ACC
        ANL     A,#0F0H
        ACALL   NIBBLE
        POP     ACC
        SWAP    A
        ANL     A,#0F0H
        ACALL   NIBBLE
        RET

; NIBBLE: põe os bits 7-4 de A (os bits 3-0 em 0) em D7-D4 e dá um pulso
; em E. RS e R/W ficam como estão.
NIBBLE: ANL     P2,#0FH         ; D4-D7 em 0
        ORL     P2,A            ; o nibble
        SETB    E
        NOP
        CLR     E               ; o LCD lê na descida
        RET

; LIVRE: espera o LCD terminar a instrução anterior. Cada leitura tem dois
; pulsos em E: o nibble alto traz BF (em D7) e o baixo é descartado.
LIVRE:  PUSH    ACC
        ORL     P2,#0F0H        ; D4-D7 em 1: o LCD pode puxá-los para 0
        CLR     RS
        SETB    RW              ; leitura do bit de ocupado e do endereço
LIVRE1: SETB    E
        MOV     A,P2            ; nibble alto: BF em P2.7
        CLR     E
        SETB    E               ; nibble baixo
        NOP
        CLR     E
        RLC     A               ; BF vai para o transporte
        JC      LIVRE1          ; ocupado: lê de novo
        CLR     RW
        POP     ACC
        RET

; TEXTO: escreve o texto apontado por DPTR, terminado por 0.
TEXTO:  CLR     A
        MOVC    A,@A+DPTR
        JZ      TEXTOF
        ACALL   DADO
        INC     DPTR
        SJMP    TEXTO
TEXTOF: RET

; ATRASO: cerca de R5 milissegundos (2 x 230 voltas de DJNZ por ms). Usa
; R5, R6 e R7.
ATRASO: MOV     R6,#2
ATR1:   MOV     R7,#230
ATR2:   DJNZ    R7,ATR2
        DJNZ    R6,ATR1
        DJNZ    R5,ATRASO
        RET

; O coração: oito linhas de cima para baixo, os 5 bits baixos são os pontos.
DESENHO:DB      00H, 0AH, 1FH, 1FH, 1FH, 0EH, 04H, 00H

LINHA1: DB      'LCD em 4 bits',0
LINHA2: DB      CORACAO,' Ola, 8051! ',CORACAO,0

        END
