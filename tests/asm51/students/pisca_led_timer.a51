; Pisca-pisca com o Timer 0
; Trabalho 3 de Microcontroladores - LED em P1.0 troca de estado a cada 0,5 s
; Cristal de 12 MHz: o Timer 0 no modo 1 (16 bits) interrompe a cada 50 ms
; e 10 interrupções dão 0,5 s.

RECARGA	EQU	65536-50000	; 50 000 ciclos de máquina = 50 ms
VEZES	EQU	10		; 10 x 50 ms = 500 ms
CONTA	EQU	30H		; contador de interrupções (RAM interna)
LED	EQU	P1.0		; o LED do kit

	ORG	0000H
	LJMP	INICIO		; vetor de reset

	ORG	000BH		; vetor do Timer 0
	LJMP	TRATA_T0

	ORG	0030H
INICIO:	MOV	SP,#5FH		; pilha acima dos bancos de registradores
	MOV	TMOD,#01H	; Timer 0 no modo 1
	MOV	TH0,#HIGH RECARGA
	MOV	TL0,#LOW RECARGA
	MOV	CONTA,#VEZES
	SETB	ET0		; habilita a interrupção do Timer 0
	SETB	EA		; habilita as interrupções
	SETB	TR0		; liga o Timer 0
LACO:	SJMP	LACO		; o trabalho é feito na interrupção

;--------------------------------------------------------------
; Rotina de interrupção do Timer 0
;--------------------------------------------------------------
TRATA_T0:
	PUSH	PSW
	PUSH	ACC
	MOV	TH0,#HIGH RECARGA	; recarrega o timer
	MOV	TL0,#LOW RECARGA
	DJNZ	CONTA,SAI	; ainda não passou 0,5 s
	MOV	CONTA,#VEZES
	CPL	LED		; inverte o LED
SAI:	POP	ACC
	POP	PSW
	RETI

	END
