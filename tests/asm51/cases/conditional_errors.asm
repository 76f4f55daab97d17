$MOD51
; Mistakes with the conditional controls are errors, never a silent choice.
        ORG     0
$ELSE                                   ; erro: $ELSE sem um $IF aberto
$ENDIF                                  ; erro: $ENDIF sem um $IF aberto
$IF NAODEFINIDO                         ; erro: NAODEFINIDO não foi definido por $SET nem por $RESET
        NOP                             ; => -
$ELSE
        NOP                             ; => 00
$ELSE                                   ; erro: $ELSE depois do $ELSE da linha 8
        NOP                             ; => -
$ENDIF
$IF                                     ; erro: $IF precisa de uma condição
$ENDIF
$IF ($ > 0)                             ; erro: $ (o endereço atual) não tem valor numa condição de $IF
$ENDIF
$SET(X = 1/0)                           ; erro: divisão por zero
$SET(2)                                 ; erro: $SET: 2 não é um nome válido
$SET(Y = 1) $IF Y                       ; erro: $IF deve ser o primeiro controle da sua linha
$IF Y
$ENDIF  Y                               ; erro: nada pode vir depois de $ENDIF na mesma linha
        IF      Y                       ; erro: IF sem $ não é aceito
        ENDIF                           ; erro: ENDIF sem $ não é aceito
$MOD52                                  ; erro: controle desconhecido $MOD52
$TITLE(condicionais)                    ; aviso: o controle $TITLE não muda o código
        END
