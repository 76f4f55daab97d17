; $NOMOD51 turns the 8051's names off; using one says why it is unknown.
$NOMOD51
        ORG     0
        SETB    P1.0                    ; => D2 00 ; erro: símbolo não definido: P1 (é um nome do 8051, e o $NOMOD51 deste programa desliga esses nomes
        MOV     A,PORTA                 ; => E5 00 ; erro: símbolo não definido: PORTA
        END
