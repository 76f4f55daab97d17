// Directives: their parsing, and what each directive does in a pass.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "asm51/assembler.h"
#include "asm51/keywords.h"

namespace ktx::asm51::detail {

// Upper limit (exclusive) of each segment's addresses.
uint32_t segmentLimit(SymType seg) {
    switch (seg) {
        case SymType::Data:
        case SymType::IData:
            return 0x100;
        case SymType::Bit:
            return 0x80;
        default:
            return 0x10000;
    }
}

std::string_view segmentName(SymType seg) {
    switch (seg) {
        case SymType::Data:
            return messageText(Msg::SegmentData);
        case SymType::IData:
            return messageText(Msg::SegmentIData);
        case SymType::Bit:
            return messageText(Msg::SegmentBit);
        case SymType::XData:
            return messageText(Msg::SegmentXData);
        default:
            return messageText(Msg::SegmentCode);
    }
}

// ---------------------------------------------------------------------------
// Statements

void Assembler::parseStatement(uint32_t idx, std::string_view text) {
    std::string err;
    if (!tokenize(text, toks_, err)) {
        stmts_[idx].kind = Kind::Bad;
        parseError(idx, err);
        return;
    }
    if (toks_.empty()) return;
    for (Token& t : toks_)
        if (t.kind == Tok::Ident) t.keyword = keywords().find(t.key);
    auto bad = [&](std::string text) {
        stmts_[idx].kind = Kind::Bad;
        parseError(idx, std::move(text));
    };
    auto isPunct = [&](size_t i, char c) {
        return i < toks_.size() && toks_[i].kind == Tok::Punct && toks_[i].punct == c;
    };

    size_t p = 0;
    if (toks_.size() >= 2 && toks_[0].kind == Tok::Ident && isPunct(1, ':')) {
        if (keywordOf(toks_[0])) {
            return bad(message(Msg::LabelReserved, {toks_[0].text}));
        }
        stmts_[idx].sym = symbolFor(toks_[0].text, toks_[0].hash, currentMod51_);
        p = 2;
    }
    if (p == toks_.size()) return;
    const Token& t = toks_[p];
    if (t.kind != Tok::Ident) {
        return bad(t.kind == Tok::String ? message(Msg::LineBadStartString)
                                         : message(Msg::LineBadStart, {t.text}));
    }
    const Keyword* kw = keywordOf(t);
    Dir dir;
    size_t q = p + 1;
    if (!kw) {
        const Keyword* next = p + 1 < toks_.size() ? keywordOf(toks_[p + 1]) : nullptr;
        if (next && next->cat == Cat::Directive) {
            dir = static_cast<Dir>(next->id);
            switch (dir) {
                case Dir::EQU:
                case Dir::SET:
                case Dir::DATA:
                case Dir::IDATA:
                case Dir::XDATA:
                case Dir::BIT:
                case Dir::CODE: {
                    if (stmts_[idx].sym >= 0)
                        return bad(message(Msg::LabelBeforeDefinition, {toks_[p + 1].text}));
                    Kind kind = dir == Dir::EQU   ? Kind::Equ
                                : dir == Dir::SET ? Kind::Set
                                                  : Kind::Typed;
                    SymType type = dir == Dir::DATA    ? SymType::Data
                                   : dir == Dir::IDATA ? SymType::IData
                                   : dir == Dir::XDATA ? SymType::XData
                                   : dir == Dir::BIT   ? SymType::Bit
                                   : dir == Dir::CODE  ? SymType::Code
                                                       : SymType::Number;
                    // A name whose definition is broken has its one error
                    // here; its uses add none.
                    int32_t name = symbolFor(t.text, t.hash, currentMod51_);
                    if (p + 2 >= toks_.size()) {
                        symbols_[name].failedDefinition = true;
                        return bad(message(Msg::DirectiveNeedsValue, {toks_[p + 1].text}));
                    }
                    if (kind != Kind::Typed && p + 3 == toks_.size())
                        if (parseRegisterName(idx, name, toks_[p + 2], kind == Kind::Set)) return;
                    // A later SET of a number ends the register name.
                    if (kind == Kind::Set) symbols_[name].registerName = -1;
                    ExprRef ex;
                    if (!parseExpression(idx, p + 2, toks_.size(), ex)) {
                        symbols_[name].failedDefinition = true;
                        stmts_[idx].kind = Kind::Bad;
                        return;
                    }
                    Stmt& s = stmts_[idx];
                    s.kind = kind;
                    s.type = type;
                    s.sym = name;
                    setOperand(idx, ex);
                    return;
                }
                case Dir::DB:
                case Dir::DW:
                case Dir::DS:
                case Dir::DBIT:
                    if (stmts_[idx].sym >= 0) return bad(message(Msg::LabelTwice, {t.text}));
                    // A label without its colon in front of a data directive.
                    stmts_[idx].sym = symbolFor(t.text, t.hash, currentMod51_);
                    q = p + 2;
                    break;
                default:
                    return bad(message(Msg::WordUnexpectedBefore, {t.text, toks_[p + 1].text}));
            }
        } else if (next && next->cat == Cat::Mnemonic) {
            return bad(message(Msg::LabelNeedsColon, {t.text}));
        } else {
            std::string word;
            toUpper(t.text, word);
            if (conditionalOf(word) != Cond::None)
                return bad(message(Msg::CondWithoutDollar, {t.text}));
            return bad(message(Msg::WordUnknown, {t.text}));
        }
    } else if (kw->cat == Cat::Mnemonic) {
        return parseInstruction(idx, kw->id, p + 1);
    } else if (kw->cat == Cat::Directive) {
        dir = static_cast<Dir>(kw->id);
    } else {
        return bad(message(Msg::WordCannotStart, {t.text}));
    }

    // Directives.
    Stmt& s = stmts_[idx];
    auto oneValue = [&](Kind kind) {
        if (q >= toks_.size()) return bad(message(Msg::DirectiveNeedsValue, {toks_[q - 1].text}));
        ExprRef ex;
        if (!parseExpression(idx, q, toks_.size(), ex)) {
            stmts_[idx].kind = Kind::Bad;
            return;
        }
        stmts_[idx].kind = kind;
        setOperand(idx, ex);
    };
    switch (dir) {
        case Dir::ORG:
            return oneValue(Kind::Org);
        case Dir::DS:
            return oneValue(Kind::Ds);
        case Dir::DBIT:
            return oneValue(Kind::Dbit);
        case Dir::USING:
            return oneValue(Kind::Using);
        case Dir::DB:
        case Dir::DW:
            if (parseItems(idx, q, dir == Dir::DW))
                stmts_[idx].kind = dir == Dir::DW ? Kind::Dw : Kind::Db;
            else
                stmts_[idx].kind = Kind::Bad;
            return;
        case Dir::END:
            s.kind = Kind::End;
            ended_ = true;
            if (q != toks_.size()) parseError(idx, message(Msg::EndTrailingText));
            return;
        case Dir::CSEG:
        case Dir::DSEG:
        case Dir::ISEG:
        case Dir::BSEG:
        case Dir::XSEG: {
            s.type = dir == Dir::CSEG   ? SymType::Code
                     : dir == Dir::DSEG ? SymType::Data
                     : dir == Dir::ISEG ? SymType::IData
                     : dir == Dir::BSEG ? SymType::Bit
                                        : SymType::XData;
            s.kind = Kind::Seg;
            if (q == toks_.size()) return;
            const Keyword* at = keywordOf(toks_[q]);
            if (!at || at->cat != Cat::Directive || static_cast<Dir>(at->id) != Dir::AT)
                return bad(message(Msg::SegmentExpectedAt, {t.text}));
            if (q + 1 >= toks_.size()) return bad(message(Msg::SegmentAtNeedsAddress));
            ExprRef ex;
            if (!parseExpression(idx, q + 1, toks_.size(), ex)) {
                stmts_[idx].kind = Kind::Bad;
                return;
            }
            stmts_[idx].segAt = true;
            setOperand(idx, ex);
            return;
        }
        default:
            return bad(message(Msg::DirectiveNeedsName, {t.text}));
    }
}

bool Assembler::parseRegisterName(uint32_t idx, int32_t name, const Token& value, bool isSet) {
    if (value.kind != Tok::Ident) return false;
    int reg;
    if (const Keyword* k = keywordOf(value)) {
        if (k->cat != Cat::Register) return false;
        reg = k->id;
    } else {
        // Another name of a register names the same register.
        reg = symbols_[symbolFor(value.text, value.hash, currentMod51_)].registerName;
        if (reg < 0) return false;
    }
    Stmt& s = stmts_[idx];
    // As ASM51 and A51 have it, only A and R0 to R7 take a second name.
    if (reg != int(Cls::A) && (reg < int(Cls::R0) || reg > int(Cls::R7))) {
        symbols_[name].failedDefinition = true;
        s.kind = Kind::Bad;
        parseError(idx, message(Msg::RegisterNameOnly, {value.text}));
        return true;
    }
    s.kind = Kind::RegisterName;
    s.sym = name;
    s.opcode = static_cast<uint8_t>(reg);
    s.setForm = isSet;
    symbols_[name].registerName = static_cast<int8_t>(reg);
    return true;
}

bool Assembler::parseItems(uint32_t idx, size_t pos, bool words) {
    const char* dirName = words ? "DW" : "DB";
    if (pos >= toks_.size()) {
        parseError(idx, message(Msg::ItemsNeedValue, {dirName}));
        return false;
    }
    uint32_t first = static_cast<uint32_t>(items_.size());
    size_t start = pos;
    int paren = 0;
    for (size_t i = pos; i <= toks_.size(); ++i) {
        bool endHere = i == toks_.size();
        if (!endHere && toks_[i].kind == Tok::Punct) {
            if (toks_[i].punct == '(') ++paren;
            if (toks_[i].punct == ')') --paren;
        }
        if (!endHere && !(paren == 0 && toks_[i].kind == Tok::Punct && toks_[i].punct == ','))
            continue;
        if (start == i) {
            parseError(idx, message(Msg::ItemMissing, {dirName}));
            items_.resize(first);
            return false;
        }
        Item item;
        const Token& t = toks_[start];
        if (i - start == 1 && t.kind == Tok::String && !words) {
            std::string bytes = unquote(t);
            if (bytes.empty()) {
                parseError(idx, message(Msg::ItemEmptyString));
                items_.resize(first);
                return false;
            }
            item.isString = true;
            item.begin = static_cast<uint32_t>(strings_.size());
            item.count = static_cast<uint32_t>(bytes.size());
            strings_.insert(strings_.end(), bytes.begin(), bytes.end());
        } else {
            ExprRef ex;
            if (!parseExpression(idx, start, i, ex)) {
                items_.resize(first);
                return false;
            }
            item.begin = ex.begin;
            item.count = ex.count;
        }
        items_.push_back(item);
        start = i + 1;
    }
    stmts_[idx].first = first;
    if (items_.size() - first > 0xFFFF) {
        parseError(idx, message(Msg::ItemsTooMany, {dirName}));
        items_.resize(first);
        return false;
    }
    stmts_[idx].count = static_cast<uint16_t>(items_.size() - first);
    return true;
}

void Assembler::emitItems(Stmt& s, bool words) {
    if (seg_ != SymType::Code) {
        error(message(Msg::ItemsOutsideCode, {words ? "DW" : "DB"}));
        return;
    }
    const size_t codeBegin = code_.size();
    for (uint32_t i = 0; i < s.count; ++i) {
        const Item& item = items_[s.first + i];
        if (item.isString) {
            code_.insert(code_.end(), strings_.begin() + item.begin,
                         strings_.begin() + item.begin + item.count);
            continue;
        }
        Value v = eval(ExprRef{item.begin, item.count});
        bool usable = v.known && !v.failed;
        uint32_t x = usable ? v.v : 0;
        if (usable && v.bit) {
            error(message(Msg::ItemBitAddress, {words ? "DW" : "DB"}));
            x = 0;
        }
        if (words) {
            if (usable && !fitsWord(x)) {
                error(message(Msg::ItemWordRange, {hexValue(x), signedDecimal(x)}));
                x = 0;
            }
            code_.push_back(static_cast<uint8_t>(x >> 8));
            code_.push_back(static_cast<uint8_t>(x));
        } else {
            if (usable && !fitsByte(x)) {
                error(message(Msg::ItemByteRange, {hexValue(x), signedDecimal(x)}));
                x = 0;
            }
            code_.push_back(static_cast<uint8_t>(x));
        }
    }
    uint32_t len = static_cast<uint32_t>(code_.size() - codeBegin);
    // The listing and the code image find a line's bytes by adding up codeLen.
    if (len > 0xFFFF) code_.resize(codeBegin + 0xFFFF);
    s.codeLen = static_cast<uint16_t>(std::min<uint32_t>(len, 0xFFFF));
    advance(len);
}

void Assembler::reserve(const char* directive, uint32_t count) {
    if (count >= 0x80000000u) {
        error(message(Msg::CountNegative, {directive, signedDecimal(count)}));
        return;
    }
    advance(count);
}

void Assembler::failDefinition(int32_t sym) {
    // Only errors of the passes that report them count: the first pass is quiet.
    if (!quiet_) symbols_[sym].failedDefinition = true;
}

void Assembler::passDirective(Stmt& s) {
    switch (s.kind) {
        case Kind::Org: {
            Value v = evalKnownHere(operand(s), "ORG");
            if (!v.failed) {
                if (v.v >= segmentLimit(seg_)) {
                    error(message(Msg::OrgPastEnd, {hexValue(v.v), segmentName(seg_)}));
                } else {
                    loc_[size_t(seg_)] = v.v;
                    s.addr = v.v;
                }
            }
            break;
        }
        case Kind::Seg:
            seg_ = s.type;
            if (s.segAt) {
                Value v = evalKnownHere(operand(s), "AT");
                if (!v.failed) {
                    if (v.v >= segmentLimit(seg_))
                        error(message(Msg::AtPastEnd, {hexValue(v.v), segmentName(seg_)}));
                    else
                        loc_[size_t(seg_)] = v.v;
                }
            }
            s.seg = seg_;
            s.addr = loc_[size_t(seg_)];
            break;
        case Kind::Equ:
        case Kind::Set: {
            Value v = eval(operand(s));
            if (v.known && !v.failed) {
                define(s.sym, v.bit ? SymType::Bit : SymType::Number, v.v, s.kind == Kind::Set);
                s.showValue = true;
                s.value = v.v;
            } else {
                failDefinition(s.sym);
            }
            break;
        }
        case Kind::RegisterName:
            define(s.sym, SymType::Register, s.opcode, s.setForm);
            break;
        case Kind::Typed: {
            Value v = eval(operand(s));
            if (!v.known || v.failed) {
                failDefinition(s.sym);
                break;
            }
            if (v.bit && s.type != SymType::Bit) {
                error(message(Msg::BitDefinesByte));
                failDefinition(s.sym);
                break;
            }
            bool byteAddress =
                s.type == SymType::Data || s.type == SymType::IData || s.type == SymType::Bit;
            if (v.v > (byteAddress ? 0xFFu : 0xFFFFu)) {
                error(message(!byteAddress             ? Msg::TypedAddressRange
                              : s.type == SymType::Bit ? Msg::TypedBitRange
                                                       : Msg::TypedDataRange,
                              {hexValue(v.v)}));
                failDefinition(s.sym);
                break;
            }
            define(s.sym, s.type, v.v, false);
            s.showValue = true;
            s.value = v.v;
            break;
        }
        case Kind::Ds: {
            if (seg_ == SymType::Bit) {
                error(message(Msg::DsInBitSegment));
                break;
            }
            Value v = evalKnownHere(operand(s), "DS");
            if (!v.failed) reserve("DS", v.v);
            break;
        }
        case Kind::Dbit: {
            if (seg_ != SymType::Bit) {
                error(message(Msg::DbitOutsideBitSegment));
                break;
            }
            Value v = evalKnownHere(operand(s), "DBIT");
            if (!v.failed) reserve("DBIT", v.v);
            break;
        }
        case Kind::Using: {
            Value v = evalKnownHere(operand(s), "USING");
            if (v.failed) break;
            if (v.v > 3) {
                error(message(Msg::UsingRange));
                break;
            }
            bank_ = static_cast<int>(v.v);
            s.showValue = true;
            s.value = v.v;
            break;
        }
        default:
            break;
    }
}

}  // namespace ktx::asm51::detail
