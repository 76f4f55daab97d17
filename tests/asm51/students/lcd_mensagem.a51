; Escreve duas mensagens no display LCD 16x2 (controlador HD44780).
; Ligações: barramento de dados de 8 bits em P2, RS em P3.5, E em P3.4.
; Aluno: Fulano de Tal  -  turma B

RS	BIT	P3.5		; 0 = comando, 1 = dado
EN	BIT	P3.4		; pulso de habilitação
DADOS	EQU	P2		; barramento de dados do LCD

	ORG	0
	LJMP	INICIO

	ORG	100H
INICIO:	MOV	SP,#60H
	ACALL	ATRASO_15MS	; o LCD precisa de 15 ms depois de ligado
	MOV	A,#38H		; 8 bits, 2 linhas, caracteres 5x7
	ACALL	COMANDO
	MOV	A,#0CH		; display ligado, cursor desligado
	ACALL	COMANDO
	MOV	A,#06H		; o cursor anda para a direita
	ACALL	COMANDO
	MOV	A,#01H		; limpa o display
	ACALL	COMANDO
	MOV	DPTR,#TEXTO1
	ACALL	ESCREVE
	MOV	A,#0C0H		; início da segunda linha
	ACALL	COMANDO
	MOV	DPTR,#TEXTO2
	ACALL	ESCREVE
	SJMP	$		; fim

; Envia ao LCD o comando que está em A
COMANDO:
	CLR	RS
	SJMP	ENVIA_LCD
; Envia ao LCD o caractere que está em A
DADO:	SETB	RS
ENVIA_LCD:
	MOV	DADOS,A
	SETB	EN
	NOP
	CLR	EN
	ACALL	ATRASO_2MS
	RET

; Escreve a mensagem apontada por DPTR (terminada em 0)
ESCREVE:
	CLR	A
	MOVC	A,@A+DPTR
	JZ	FIM_ESCREVE
	ACALL	DADO
	INC	DPTR
	SJMP	ESCREVE
FIM_ESCREVE:
	RET

ATRASO_2MS:
	MOV	R7,#4
A1:	MOV	R6,#250
	DJNZ	R6,$
	DJNZ	R7,A1
	RET

ATRASO_15MS:
	MOV	R7,#30
A2:	MOV	R6,#250
	DJNZ	R6,$
	DJNZ	R7,A2
	RET

TEXTO1:	DB	'Ola, mundo!',0
TEXTO2:	DB	"Microcontrolador",0
	END
