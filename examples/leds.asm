; leds.asm - LEDs e atrasos
;
; Um único bit em 0 percorre os LEDs de P1, da direita para a esquerda,
; trocando de LED a cada 250 ms. Num kit cujos LEDs acendem com o bit em 0
; (o pino afunda a corrente do LED), é um LED aceso que anda; no painel do
; kit virtual, que mostra aceso o bit em 1, é um LED apagado que anda.
;
; O atraso é feito contando: cada DJNZ gasta 2 ciclos de máquina, e com o
; cristal de 11,0592 MHz um ciclo de máquina dura 12 / 11,0592 MHz, cerca
; de 1,085 us.
;
; Monte com "asm51 leds.asm" e carregue o arquivo HEX no kit.

$NOMOD51                        ; os nomes usados são definidos aqui mesmo
P1      DATA    90H             ; porta 1: os LEDs do kit

        ORG     0000H
INICIO: MOV     A,#0FEH         ; só o LED do bit 0 aceso
VOLTA:  MOV     P1,A            ; mostra o padrão nos LEDs
        ACALL   ESPERA          ; 250 ms
        RL      A               ; o LED aceso passa para o bit seguinte
        SJMP    VOLTA           ; para sempre

; ESPERA: cerca de 250 ms (R5 x R6 x R7 voltas de DJNZ).
; Usa R5, R6 e R7.
ESPERA: MOV     R5,#2
ESP1:   MOV     R6,#240
ESP2:   MOV     R7,#240
ESP3:   DJNZ    R7,ESP3         ; 240 x 2 ciclos
        DJNZ    R6,ESP2
        DJNZ    R5,ESP1
        RET

        END
