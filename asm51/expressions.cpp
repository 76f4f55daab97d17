// Expressions: precedence climbing into postfix nodes when a line is
// parsed, and their evaluation in each pass.
#include <climits>
#include <cstdint>

#include "asm51/assembler.h"
#include "asm51/keywords.h"

namespace ktx::asm51::detail {

namespace {

constexpr int kMaxExprDepth = 64;

// Binding power of a binary operator token; 0 when the token is not one.
int binaryPower(const Token& t, const Keyword* kw, Op& op) {
    if (t.kind == Tok::Punct) {
        switch (t.punct) {
            case '+':
                op = Op::Add;
                return 5;
            case '-':
                op = Op::Sub;
                return 5;
            case '*':
                op = Op::Mul;
                return 6;
            case '/':
                op = Op::Div;
                return 6;
            case '.':
                op = Op::BitSel;
                return 8;
            case '=':
                op = Op::Eq;
                return 4;
            case '<':
                op = Op::Lt;
                return 4;
            case '>':
                op = Op::Gt;
                return 4;
            case kLessEqual:
                op = Op::Le;
                return 4;
            case kGreaterEqual:
                op = Op::Ge;
                return 4;
            case kNotEqual:
                op = Op::Ne;
                return 4;
            default:
                return 0;
        }
    }
    if (!kw || kw->cat != Cat::Operator) return 0;
    op = static_cast<Op>(kw->id);
    switch (op) {
        case Op::Or:
        case Op::Xor:
            return 1;
        case Op::And:
            return 2;
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            return 4;
        case Op::Mod:
        case Op::Shl:
        case Op::Shr:
            return 6;
        default:
            return 0;
    }
}

}  // namespace

bool Assembler::parseExpression(uint32_t idx, size_t b, size_t e, ExprRef& ex) {
    size_t mark = nodes_.size();
    pos_ = b;
    end_ = e;
    exprError_.clear();
    bool ok = parseExpr(0, 0);
    if (ok && pos_ != end_) {
        const Token& t = toks_[pos_];
        exprError_ = t.kind == Tok::Punct && t.punct == ')'
                         ? message(Msg::ExprParenUnopened)
                         : message(Msg::ExprUnexpected, {t.text});
        ok = false;
    }
    if (!ok) {
        nodes_.resize(mark);
        parseError(idx, exprError_);
        return false;
    }
    if (nodes_.size() - mark == 1) {
        ex.begin = static_cast<uint32_t>(nodes_.back().arg);
        ex.count = kInlineNode | static_cast<uint32_t>(nodes_.back().op);
        nodes_.pop_back();
        return true;
    }
    ex.begin = static_cast<uint32_t>(mark);
    ex.count = static_cast<uint32_t>(nodes_.size() - mark);
    return true;
}

bool Assembler::parseExpr(int minPower, int depth) {
    if (depth > kMaxExprDepth) {
        exprError_ = message(Msg::ExprTooDeep);
        return false;
    }
    if (pos_ >= end_) {
        exprError_ = message(Msg::ExprValueMissing);
        return false;
    }
    const Token& t = toks_[pos_];
    const Keyword* kw = keywordOf(t);
    switch (t.kind) {
        case Tok::Number:
            nodes_.push_back({Op::Num, static_cast<int32_t>(t.value)});
            ++pos_;
            break;
        case Tok::Dollar:
            if (condMode_) {
                exprError_ = message(Msg::CondDollar, {condControl_});
                return false;
            }
            nodes_.push_back({Op::Here, 0});
            ++pos_;
            break;
        case Tok::String: {
            std::string s = unquote(t);
            if (s.empty() || s.size() > 2) {
                exprError_ = message(Msg::ExprCharCount, {decimal(static_cast<long>(s.size()))});
                return false;
            }
            uint32_t v = static_cast<unsigned char>(s[0]);
            if (s.size() == 2) v = (v << 8) | static_cast<unsigned char>(s[1]);
            nodes_.push_back({Op::Num, static_cast<int32_t>(v)});
            ++pos_;
            break;
        }
        case Tok::Ident:
            if (!kw && condMode_) {
                // A condition of $IF reads the names of $SET and $RESET.
                std::string name;
                toUpper(t.text, name);
                auto it = condSymbols_.find(name);
                if (it == condSymbols_.end()) {
                    exprError_ = message(Msg::CondSymbolNotSet, {t.text});
                    return false;
                }
                nodes_.push_back({Op::Num, static_cast<int32_t>(it->second)});
                ++pos_;
            } else if (!kw) {
                nodes_.push_back({Op::Sym, symbolFor(t.text, t.hash, currentMod51_)});
                ++pos_;
            } else if (kw->cat == Cat::Operator &&
                       (kw->id == uint8_t(Op::Not) || kw->id == uint8_t(Op::High) ||
                        kw->id == uint8_t(Op::Low))) {
                Op op = static_cast<Op>(kw->id);
                ++pos_;
                if (!parseExpr(op == Op::Not ? 3 : 7, depth + 1)) return false;
                nodes_.push_back({op, 0});
            } else if (kw->cat == Cat::Register) {
                exprError_ = message(Msg::ExprRegister, {t.text});
                return false;
            } else {
                exprError_ = message(Msg::ExprReserved, {t.text});
                return false;
            }
            break;
        case Tok::Punct:
            if (t.punct == '(') {
                ++pos_;
                if (!parseExpr(0, depth + 1)) return false;
                if (pos_ >= end_ || toks_[pos_].kind != Tok::Punct || toks_[pos_].punct != ')') {
                    exprError_ = message(Msg::ExprParenUnclosed);
                    return false;
                }
                ++pos_;
            } else if (t.punct == '-' || t.punct == '+') {
                ++pos_;
                if (!parseExpr(7, depth + 1)) return false;
                if (t.punct == '-') nodes_.push_back({Op::Neg, 0});
            } else {
                exprError_ = message(Msg::ExprValueMissingBefore, {t.text});
                return false;
            }
            break;
        default:
            exprError_ = message(Msg::ExprValueMissing);
            return false;
    }
    // Binary operators.
    while (pos_ < end_) {
        const Token& o = toks_[pos_];
        const Keyword* okw = keywordOf(o);
        Op op = Op::Num;
        int power = binaryPower(o, okw, op);
        if (power == 0 || power <= minPower) break;
        ++pos_;
        if (!parseExpr(power, depth + 1)) return false;
        nodes_.push_back({op, 0});
    }
    return true;
}

uint32_t applyUnary(Op op, uint32_t a) {
    switch (op) {
        case Op::Neg:
            return 0u - a;
        case Op::Not:
            return ~a;
        case Op::High:
            return (a >> 8) & 0xFF;
        case Op::Low:
            return a & 0xFF;
        default:
            return a;
    }
}

uint32_t applyBinary(Op op, uint32_t a, uint32_t b) {
    const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    auto truth = [](bool t) { return t ? 0xFFFFFFFFu : 0u; };
    switch (op) {
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        case Op::Div:
        case Op::Mod: {
            // Signed, so that -10/2 is -5; the one quotient that overflows wraps.
            if (b == 0) return 0;
            if (sa == INT32_MIN && sb == -1) return op == Op::Div ? a : 0;
            return static_cast<uint32_t>(op == Op::Div ? sa / sb : sa % sb);
        }
        case Op::Shl:
            return b >= 32 ? 0 : a << b;
        case Op::Shr:
            // Arithmetic: a negative value stays negative (-256 SHR 8 is -1).
            return static_cast<uint32_t>(b >= 32 ? (sa < 0 ? -1 : 0) : sa >> b);
        case Op::And:
            return a & b;
        case Op::Or:
            return a | b;
        case Op::Xor:
            return a ^ b;
        case Op::Eq:
            return truth(a == b);
        case Op::Ne:
            return truth(a != b);
        case Op::Lt:
            return truth(sa < sb);
        case Op::Le:
            return truth(sa <= sb);
        case Op::Gt:
            return truth(sa > sb);
        case Op::Ge:
            return truth(sa >= sb);
        default:
            return a;
    }
}

Value Assembler::eval(const ExprRef& e) {
    Value r;
    stack_.clear();
    bool lastBit = false;
    Node single;
    const Node* node = nodes_.data() + e.begin;
    const Node* endNode = node + e.count;
    if (e.count & kInlineNode) {
        single = {static_cast<Op>(e.count & 0xFF), static_cast<int32_t>(e.begin)};
        node = &single;
        endNode = node + 1;
    }
    for (; node != endNode; ++node) {
        lastBit = false;
        switch (node->op) {
            case Op::Num:
                stack_.push_back(static_cast<uint32_t>(node->arg));
                continue;
            case Op::Here:
                stack_.push_back(stmts_[cur_].addr & 0xFFFF);
                continue;
            case Op::Sym: {
                const Symbol& y = symbols_[node->arg];
                if (y.bankRegister >= 0) {
                    stack_.push_back(static_cast<uint32_t>(bank_ * 8 + y.bankRegister));
                } else if (y.definedPass == 0) {
                    // A definition that failed has had its error; its uses add none.
                    if (r.known && !r.failed && !quiet_ && !y.failedDefinition)
                        error(undefinedMessage(nameOf(y)));
                    r.known = false;
                    if (y.failedDefinition) r.failed = true;
                    stack_.push_back(0);
                } else if (y.type == SymType::Register) {
                    // A register's second name stands for the register, never a value.
                    if (r.known && !r.failed)
                        error(y.definedPass != pass_
                                  ? message(Msg::RegisterDefinedLater, {nameOf(y)})
                                  : message(Msg::RegisterNotValue,
                                            {nameOf(y), registerText(static_cast<int>(y.value))}));
                    r.failed = true;
                    stack_.push_back(0);
                } else {
                    if (y.definedPass != pass_) {
                        r.forward = true;
                        if (y.isSet && !r.failed) {
                            error(message(Msg::ExprSetBeforeSet, {nameOf(y)}));
                            r.failed = true;
                        }
                    }
                    stack_.push_back(y.value);
                }
                continue;
            }
            case Op::Neg:
            case Op::Not:
            case Op::High:
            case Op::Low:
                stack_.back() = applyUnary(node->op, stack_.back());
                continue;
            default:
                break;
        }
        uint32_t b = stack_.back();
        stack_.pop_back();
        uint32_t& a = stack_.back();
        switch (node->op) {
            case Op::Div:
            case Op::Mod:
                if (b == 0) {
                    if (r.known && !r.failed) error(message(Msg::ExprDivisionByZero));
                    r.failed = true;
                    a = 0;
                } else {
                    a = applyBinary(node->op, a, b);
                }
                break;
            case Op::BitSel:
                lastBit = true;
                if (!r.known || r.failed) {
                    a = 0;
                } else if (b > 7) {
                    error(message(Msg::ExprBitNumber, {decimal(b)}));
                    r.failed = true;
                    a = 0;
                } else if (a >= 0x20 && a <= 0x2F) {
                    a = (a - 0x20) * 8 + b;
                } else if (a >= 0x80 && a <= 0xFF && (a & 7) == 0) {
                    a = a + b;
                } else {
                    error(message(Msg::ExprNotBitAddressable,
                                  {a <= 0xFF ? hexByte(a) : hexValue(a)}));
                    r.failed = true;
                    a = 0;
                }
                break;
            default:
                a = applyBinary(node->op, a, b);
                break;
        }
    }
    r.v = stack_.empty() ? 0 : stack_.back();
    r.bit = lastBit;
    return r;
}

Value Assembler::evalKnownHere(const ExprRef& e, const char* what) {
    Value v = eval(e);
    if (v.forward && v.known && !v.failed) {
        error(message(Msg::ValueUsesLaterSymbols, {what}));
        v.failed = true;
    }
    if (!v.known) v.failed = true;
    return v;
}

}  // namespace ktx::asm51::detail
