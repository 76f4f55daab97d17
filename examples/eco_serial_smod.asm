; eco_serial_smod.asm - eco serial a 9600 bits/s (TH1 = 0FAH e SMOD = 1)
;
; Configura a porta serial para 9600 bits/s, 8 bits, sem paridade, 1 bit de
; parada, manda uma saudação e depois devolve cada caractere que recebe.
; O temporizador 1 no modo 2 (recarga automática) gera a taxa:
; 11,0592 MHz / 12 / 16 / (256 - 250) = 9600.
; É o mesmo eco de eco_serial.asm (TH1 = 0FDH, SMOD = 0) por outro caminho:
; com SMOD = 1 cada bit leva 16 transbordos do temporizador 1 em vez de 32.
;
; Ligue um terminal à porta serial do kit com 9600 8N1 (placa "padrao" do
; kit virtual: o terminal em RXD/TXD).

$NOMOD51
TMOD    DATA    89H             ; modo dos temporizadores
TH1     DATA    8DH             ; recarga do temporizador 1
TL1     DATA    8BH             ; contagem do temporizador 1
PCON    DATA    87H             ; controle de energia; o bit 7 é SMOD
SCON    DATA    98H             ; controle da porta serial
SBUF    DATA    99H             ; dado transmitido ou recebido
TR1     BIT     8EH             ; liga o temporizador 1
RI      BIT     98H             ; chegou um caractere
TI      BIT     99H             ; o caractere anterior já saiu

CR      EQU     0DH             ; retorno do carro
LF      EQU     0AH             ; nova linha
RECARGA EQU     0FAH            ; 9600 bits/s

        ORG     0000H
INICIO: MOV     TMOD,#20H       ; temporizador 1 no modo 2 (recarga automática)
        MOV     TH1,#RECARGA
        MOV     TL1,#RECARGA    ; o primeiro transbordo já no tempo certo
        ORL     PCON,#80H       ; SMOD = 1: a taxa dobra
        SETB    TR1
        MOV     SCON,#50H       ; modo 1 (8 bits), recepção ligada
        MOV     DPTR,#SAUDA
TEXTO:  CLR     A
        MOVC    A,@A+DPTR
        JZ      ECO
        ACALL   ENVIA
        INC     DPTR
        SJMP    TEXTO
ECO:    JNB     RI,ECO          ; espera um caractere
        MOV     A,SBUF
        CLR     RI
        ACALL   ENVIA           ; e o devolve
        SJMP    ECO

; ENVIA: transmite o caractere de A e espera ele sair.
ENVIA:  MOV     SBUF,A
ENVIA1: JNB     TI,ENVIA1
        CLR     TI
        RET

SAUDA:  DB      'Eco a 9600 bit/s, SMOD = 1',CR,LF,0

        END
