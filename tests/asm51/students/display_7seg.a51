; Contador de 0 a 9 num display de 7 segmentos (ânodo comum) ligado em P1.
; Tabela de segmentos: bit 0 = segmento a ... bit 6 = segmento g, bit 7 = ponto.
; Cristal de 12 MHz.
	ORG	0000H
	AJMP	INICIO

	ORG	0040H
INICIO:	MOV	R0,#0		; dígito mostrado
MOSTRA:	MOV	A,R0
	MOV	DPTR,#SEGMENTOS
	MOVC	A,@A+DPTR	; código de 7 segmentos do dígito
	MOV	P1,A
	ACALL	ESPERA
	INC	R0
	CJNE	R0,#10,MOSTRA	; depois do 9 volta ao 0
	SJMP	INICIO

; Espera cerca de meio segundo
ESPERA:	MOV	R2,#5
E1:	MOV	R3,#200
E2:	MOV	R4,#250
	DJNZ	R4,$
	DJNZ	R3,E2
	DJNZ	R2,E1
	RET

SEGMENTOS:			; de 0 a 9 (0 acende o segmento)
	DB	0C0H,0F9H,0A4H,0B0H,099H
	DB	092H,082H,0F8H,080H,090H
	END
