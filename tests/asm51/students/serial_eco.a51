;==============================================================
; Comunicação serial: envia uma mensagem e depois devolve cada
; caractere recebido, trocando minúsculas por maiúsculas.
; 9600 bps com cristal de 11,0592 MHz (Timer 1, modo 2).
;==============================================================
	ORG	0
	SJMP	PRINCIPAL

	ORG	30H
PRINCIPAL:
	MOV	TMOD,#20H	; Timer 1 no modo 2 (recarga automática)
	MOV	TH1,#0FDH	; 9600 bps
	MOV	TL1,#0FDH
	MOV	SCON,#50H	; modo 1, recepção habilitada
	SETB	TR1
	MOV	DPTR,#MENSAGEM
ENVIA:	CLR	A
	MOVC	A,@A+DPTR
	JZ	ECO		; a mensagem termina com 0
	ACALL	TRANSMITE
	INC	DPTR
	SJMP	ENVIA

ECO:	JNB	RI,ECO		; espera um caractere
	MOV	A,SBUF
	CLR	RI
	CJNE	A,#'a',$+3	; C = 1 se for menor que 'a'
	JC	DEVOLVE
	CJNE	A,#'z'+1,$+3	; C = 0 se for maior que 'z'
	JNC	DEVOLVE
	ADD	A,#'A'-'a'	; minúscula -> maiúscula
DEVOLVE:
	ACALL	TRANSMITE
	SJMP	ECO

; Transmite o caractere em A e espera o fim da transmissão
TRANSMITE:
	MOV	SBUF,A
	JNB	TI,$
	CLR	TI
	RET

MENSAGEM:
	DB	'Kit KTX-5170 pronto!',0DH,0AH,0
	END
