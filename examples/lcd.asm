; lcd.asm - mostrador LCD de caracteres (controlador HD44780)
;
; Escreve "KTX-5170" na primeira linha e "Ola, 8051!" na segunda linha de
; um LCD de 16 x 2 no modo de 8 bits.
;
; Ligações supostas: os dados D0 a D7 do LCD em P1, RS em P3.4, E em P3.5,
; R/W ligado ao terra (só escrita). Como o programa não lê o LCD, ele espera
; um tempo folgado depois de cada comando em vez de consultar o bit de
; ocupado.

$NOMOD51
P1      DATA    90H             ; porta 1: dados do LCD
RS      BIT     0B4H            ; P3.4: 0 comando, 1 caractere
E       BIT     0B5H            ; P3.5: o LCD lê na descida de E

        ORG     0000H
INICIO: CLR     E
        ACALL   ESPERA          ; o LCD precisa de mais de 15 ms ao ligar
        MOV     A,#38H          ; 8 bits, 2 linhas, caracteres 5 x 8
        ACALL   COMANDO
        MOV     A,#0CH          ; mostrador ligado, sem cursor
        ACALL   COMANDO
        MOV     A,#06H          ; o cursor anda para a direita
        ACALL   COMANDO
        MOV     A,#01H          ; limpa o mostrador
        ACALL   COMANDO
        MOV     DPTR,#LINHA1
        ACALL   TEXTO
        MOV     A,#0C0H         ; cursor no início da segunda linha
        ACALL   COMANDO
        MOV     DPTR,#LINHA2
        ACALL   TEXTO
PARADO: SJMP    PARADO          ; o texto fica no mostrador

; COMANDO: manda o comando de A ao LCD.
COMANDO:CLR     RS
        SJMP    ENVIA
; CARACTERE: manda o caractere de A ao LCD.
CARACTERE:
        SETB    RS
ENVIA:  MOV     P1,A
        SETB    E               ; pulso em E: o LCD lê P1
        NOP
        CLR     E
        ACALL   ESPERA
        RET

; TEXTO: escreve o texto apontado por DPTR, terminado por 0.
TEXTO:  CLR     A
        MOVC    A,@A+DPTR
        JZ      TEXTOF
        ACALL   CARACTERE
        INC     DPTR
        SJMP    TEXTO
TEXTOF: RET

; ESPERA: cerca de 20 ms, folga para qualquer comando. Usa R6 e R7.
ESPERA: MOV     R6,#40
ESP1:   MOV     R7,#230
ESP2:   DJNZ    R7,ESP2
        DJNZ    R6,ESP1
        RET

LINHA1: DB      'KTX-5170',0
LINHA2: DB      'Ola, 8051!',0

        END
