// Every text asm51 shows a person: the errors and warnings of the listing,
// the words around them, and what the command-line program prints. They
// are in Portuguese, the language of the students who use the kit, and they
// all live in one table (messages.cpp) so that they read alike.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ktx::asm51 {

// One text of the table. In a text, {1} to {9} stand for the arguments.
enum class Msg : uint16_t {
    // Words of the listing around the messages.
    ListErrorMark,         // "*** ERRO: "
    ListWarningMark,       // "*** AVISO: "
    ListErrorLine,         // "*** ERRO linha "
    ListWarningLine,       // "*** AVISO linha "
    ListOfFile,            // " de "
    ListDefinedInLine,     // symbol table: where a symbol was defined
    ListNeverDefined,      // symbol table: a symbol without a definition
    ListFailedDefinition,  // symbol table: a symbol whose definition had an error
    ListNoSymbols,         // symbol table: empty

    // Numbers, characters and strings.
    NumberBadSuffix,
    NumberBadDigit,
    NumberTooBig,
    StringNotClosed,
    CharInvalid,
    CharPrintable,
    CharByte,

    // Controls.
    ControlNameMissing,
    ControlParenMissing,
    ControlUnknown,
    ControlIgnored,
    ControlTrailingText,
    Mod51Unreadable,
    Mod51Implicit,
    IncludeNeedsName,
    IncludeRecursive,
    IncludeTooDeep,
    IncludeUnreadable,
    CondNeedsExpression,
    CondDollar,
    CondSymbolNotSet,
    CondWithoutIf,
    CondAfterElse,
    CondNotClosed,
    CondTooDeep,
    CondWithoutDollar,
    CondNotFirst,
    SetNeedsNames,
    SetBadName,

    // Statements and directives.
    LabelReserved,
    LineBadStart,
    LineBadStartString,
    LabelBeforeDefinition,
    DirectiveNeedsValue,
    LabelTwice,
    WordUnexpectedBefore,
    LabelNeedsColon,
    WordUnknown,
    WordCannotStart,
    EndTrailingText,
    EndMissing,
    SegmentExpectedAt,
    SegmentAtNeedsAddress,
    DirectiveNeedsName,
    ItemsNeedValue,
    ItemMissing,
    ItemEmptyString,
    ItemsTooMany,
    ItemsOutsideCode,
    ItemBitAddress,
    ItemByteRange,
    ItemWordRange,
    OrgPastEnd,
    AtPastEnd,
    LinePastEnd,
    CountNegative,
    BitDefinesByte,
    TypedBitRange,
    TypedDataRange,
    TypedAddressRange,
    DsInBitSegment,
    DbitOutsideBitSegment,
    UsingRange,
    ValueUsesLaterSymbols,
    RegisterNameOnly,
    RegisterDefinedLater,
    RegisterNotValue,
    SegmentCode,
    SegmentData,
    SegmentIData,
    SegmentBit,
    SegmentXData,

    // Instructions and operands.
    OperandsTooMany,
    OperandsCall,
    OperandsInvalid,
    OperandsTakes,
    OperandsNone,
    OperandsOr,
    OperandsUseAcc,
    OperandsUseAr,
    OperandMissing,
    OperandValueMissing,
    OperandOnlyR0R1,
    OperandBadIndirect,
    OperandPc,
    OperandBitHere,
    RelTooFar,
    RelAhead,
    RelBack,
    RelByte,
    RelBytes,
    DirectRange,
    BitRange,
    ImmByteRange,
    ImmWordRange,
    CodeAddressRange,
    PageOutside,
    PageUseLcall,
    PageUseLjmp,
    InstructionOutsideCode,
    CodeOverlap,

    // Expressions.
    ExprParenUnopened,
    ExprUnexpected,
    ExprTooDeep,
    ExprValueMissing,
    ExprValueMissingBefore,
    ExprCharCount,
    ExprRegister,
    ExprReserved,
    ExprParenUnclosed,
    ExprSetBeforeSet,
    ExprDivisionByZero,
    ExprBitNumber,
    ExprNotBitAddressable,

    // Symbols and passes.
    SymbolUndefined,
    SymbolUndefinedNoMod51,
    SymbolDuplicateLine,
    SymbolDuplicateMod51,
    SymbolWhereLine,
    SymbolWhereLineOf,
    SymbolPredefinedRegister,
    PassesUnsettled,

    // The command-line program.
    CliUsage,
    CliVersion,
    CliSourceIsOutput,
    CliCannotRead,
    CliCannotWrite,
    CliSourceChanged,
    CliErrorsOne,
    CliErrorsMany,
    CliWarningsOne,
    CliWarningsMany,
    CliListing,
    CliHex,

    Count
};

// The text of `id` with its {n} replaced by the n-th of `args`.
std::string message(Msg id, std::initializer_list<std::string_view> args = {});

// The text of `id` as it stands in the table (a string literal).
std::string_view messageText(Msg id);

}  // namespace ktx::asm51
