// A program read back from the kit as ".ASM" source that asm51 assembles
// to the same bytes at the same addresses.
//
// Without a listing (or with one whose code bytes differ from the records'
// anywhere: a stale listing is not trusted) the text is numbers only:
// "$NOMOD51", the origin, one line per record (the decoder's source line)
// and END.
//
// With a listing that agrees, the program's names come back:
//  - the operands are named as in the program memory view (the 8051's
//    register and bit names, the program's labels; operand_names.h);
//  - every name written is declared before the origin ("TMOD    DATA
//    089H", "TR0     BIT     08CH", "P1      DATA    090H" for P1.0,
//    "TABELA  XDATA   08000H"), since the file stays $NOMOD51;
//  - a CODE label of the program stands on a line of its own ("INICIO:")
//    before the record at its address; one that falls inside a record, or
//    outside the records but is written in an operand, is declared
//    ("MEIO    CODE    0105H"). Labels neither in the range nor written
//    are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "isa51/decoder/decoder.h"

namespace ktx::decoder {

// The source of `records`, consecutive from `origin`; `names` may be null.
std::string savedSource(uint16_t origin, const std::vector<InstructionRecord>& records,
                        const OperandNames* names = nullptr);

}  // namespace ktx::decoder
