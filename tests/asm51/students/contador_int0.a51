; conta os pulsos da entrada INT0 (borda de descida) e mostra a contagem
; em binário nos LEDs de P2; um botão em P3.3 zera a contagem
; (programa escrito em minúsculas, como muitos alunos fazem)

contagem	equ	40h		; contagem de pulsos
botao		bit	p3.3		; botão de zerar, ativo em 0

		org	0
		ljmp	inicio

		org	03h		; vetor da interrupção externa 0
		inc	contagem
		mov	p2,contagem
		reti

		org	50h
inicio:		mov	contagem,#0
		mov	p2,#0
		setb	it0		; interrupção na borda de descida
		setb	ex0
		setb	ea
espera:		jb	botao,espera	; botão solto: continua esperando
		clr	ex0		; zera sem ser interrompido
		mov	contagem,#0
		mov	p2,#0
		setb	ex0
solta:		jnb	botao,solta
		sjmp	espera
		end
