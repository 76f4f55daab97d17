// Controls: the lines that start with $ ($MOD51, $INCLUDE, $LIST...), and
// conditional assembly with $IF, $ELSEIF, $ELSE, $ENDIF over the names of
// $SET and $RESET, as Intel's ASM51 and Keil's A51 have it.
//
// Conditional assembly is settled while the source is read, before the
// passes: a line of a branch that is not taken never becomes a statement.
// Such lines are listed as they are written, without address or code (as
// A51 does by default, $COND); $NOCOND leaves them out of the listing.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "asm51/assembler.h"
#include "asm51/keywords.h"

namespace ktx::asm51::detail {

namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr size_t kMaxCondDepth = 255;

// Controls that only shape the printout or the object file of other
// assemblers; they change no byte of the program, so they are ignored with
// a warning. Any other control asm51 does not know is an error.
// clang-format off
constexpr std::string_view kHarmless[] = {
    "TITLE", "TT", "PAGELENGTH", "PL", "PAGEWIDTH", "PW", "PAGING", "PI", "NOPAGING", "NOPI",
    "EJECT", "EJ", "DATE", "DA", "DEBUG", "DB", "NODEBUG", "NODB", "OBJECT", "OJ",
    "NOOBJECT", "NOOJ", "PRINT", "PR", "NOPRINT", "NOPR", "SYMBOLS", "SB", "NOSYMBOLS", "NOSB",
    "XREF", "XR", "NOXREF", "NOXR", "GEN", "GE", "NOGEN", "NOGE", "GENONLY", "GO",
    "ERRORPRINT", "EP", "NOERRORPRINT", "NOEP", "REGISTERBANK", "RB", "NOREGISTERBANK", "NORB",
    "LINES", "NOLINES", "NOAMAKE", "WORKFILES", "WF", "MACRO", "NOMACRO", "MPL", "NOMPL",
    "CASE", "NOCASE", "INCDIR", "ID"};
// clang-format on

bool isHarmless(std::string_view name) {
    return std::find(std::begin(kHarmless), std::end(kHarmless), name) != std::end(kHarmless);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// The upper-case name of the control that starts at `i` (after any blanks
// and $); `i` moves past it.
std::string controlName(std::string_view text, size_t& i) {
    while (i < text.size() && (isBlank(text[i]) || text[i] == '$')) ++i;
    size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    std::string name;
    toUpper(text.substr(start, i - start), name);
    return name;
}

// Whether only blanks and a comment follow `i`.
bool restIsEmpty(std::string_view text, size_t i) {
    while (i < text.size() && isBlank(text[i])) ++i;
    return i >= text.size() || text[i] == ';';
}

}  // namespace

Assembler::Cond Assembler::conditionalOf(std::string_view name) {
    if (name == "IF") return Cond::If;
    if (name == "ELSEIF") return Cond::ElseIf;
    if (name == "ELSE") return Cond::Else;
    if (name == "ENDIF") return Cond::EndIf;
    return Cond::None;
}

bool Assembler::skipping() const {
    return !conds_.empty() && !conds_.back().active;
}

bool Assembler::conditionalLine(std::string_view text, const std::function<uint32_t()>& newStmt) {
    size_t i = 1;
    std::string name = controlName(text, i);
    Cond c = conditionalOf(name);
    if (c == Cond::None) return false;
    // In a branch that is not taken only the nesting counts: the line is
    // skipped like the others (an $ELSE there belongs to a block inside it).
    bool ownsBlock = conds_.size() > condBase_;
    bool counts = c == Cond::If ? !skipping() : !ownsBlock || conds_.back().parentActive;
    if (!counts) {
        if (c == Cond::If) conds_.push_back({0, 0, false, true, false, false});
        if (c == Cond::EndIf) conds_.pop_back();
        return false;
    }
    uint32_t stmt = newStmt();
    stmts_[stmt].kind = Kind::Control;
    std::string_view rest = text.substr(i);
    if ((c == Cond::Else || c == Cond::EndIf) && !restIsEmpty(text, i))
        parseError(stmt, message(Msg::ControlTrailingText, {name}));
    if (c != Cond::If && !ownsBlock) {
        parseError(stmt, message(Msg::CondWithoutIf, {name}));
        return true;
    }
    switch (c) {
        case Cond::If: {
            if (conds_.size() - condBase_ >= kMaxCondDepth) {
                parseError(stmt, message(Msg::CondTooDeep, {decimal(long(kMaxCondDepth))}));
                conds_.push_back({stmt, 0, true, true, false, false});  // skip it all
                break;
            }
            bool yes = condition(stmt, name, rest);
            conds_.push_back({stmt, 0, true, yes, yes, false});
            break;
        }
        case Cond::ElseIf:
        case Cond::Else: {
            CondBlock& b = conds_.back();
            if (b.sawElse) {
                parseError(stmt, message(Msg::CondAfterElse, {name, decimal(b.elseLine)}));
                b.active = false;
                break;
            }
            if (c == Cond::Else) {
                b.sawElse = true;
                b.elseLine = stmts_[stmt].line;
                b.active = !b.taken;
                b.taken = true;
            } else if (b.taken) {
                b.active = false;  // an earlier branch was assembled
            } else {
                b.active = b.taken = condition(stmt, name, rest);
            }
            break;
        }
        default:
            conds_.pop_back();
            break;
    }
    return true;
}

void Assembler::closeConditionals() {
    // A block still open when the file's reading stops is unclosed, whether
    // the file ran out or an END inside the block stopped it.
    for (; conds_.size() > condBase_; conds_.pop_back())
        if (conds_.back().parentActive)
            parseError(conds_.back().stmt, message(Msg::CondNotClosed, {"IF"}));
}

bool Assembler::condition(uint32_t stmt, const std::string& control, std::string_view text) {
    std::string err;
    if (!tokenize(text, toks_, err)) {
        parseError(stmt, err);
        return false;
    }
    if (toks_.empty()) {
        parseError(stmt, message(Msg::CondNeedsExpression, {control}));
        return false;
    }
    for (Token& t : toks_)
        if (t.kind == Tok::Ident) t.keyword = keywords().find(t.key);
    uint32_t value = 0;
    return constantExpression(stmt, control, 0, toks_.size(), value) && value != 0;
}

bool Assembler::constantExpression(uint32_t stmt, const std::string& control, size_t b, size_t e,
                                   uint32_t& value) {
    const size_t mark = nodes_.size();
    condControl_ = control;
    condMode_ = true;
    ExprRef ex;
    bool ok = parseExpression(stmt, b, e, ex);
    condMode_ = false;
    if (!ok) return false;
    // Only numbers and operators: the names were replaced by their values.
    std::vector<uint32_t> stack;
    Node single;
    const Node* node = nodes_.data() + ex.begin;
    const Node* end = node + ex.count;
    if (ex.count & kInlineNode) {
        single = {static_cast<Op>(ex.count & 0xFF), static_cast<int32_t>(ex.begin)};
        node = &single;
        end = node + 1;
    }
    for (; ok && node != end; ++node) {
        switch (node->op) {
            case Op::Num:
                stack.push_back(static_cast<uint32_t>(node->arg));
                break;
            case Op::Neg:
            case Op::Not:
            case Op::High:
            case Op::Low:
                stack.back() = applyUnary(node->op, stack.back());
                break;
            case Op::BitSel:
                parseError(stmt, message(Msg::ExprUnexpected, {"."}));
                ok = false;
                break;
            default: {
                uint32_t rhs = stack.back();
                stack.pop_back();
                if ((node->op == Op::Div || node->op == Op::Mod) && rhs == 0) {
                    parseError(stmt, message(Msg::ExprDivisionByZero));
                    ok = false;
                    break;
                }
                stack.back() = applyBinary(node->op, stack.back(), rhs);
            }
        }
    }
    nodes_.resize(mark);
    if (ok) value = stack.empty() ? 0 : stack.back();
    return ok;
}

void Assembler::setControl(uint32_t stmt, const std::string& name, std::string_view arg) {
    const bool set = name == "SET";
    std::string err;
    if (!tokenize(arg, toks_, err)) {
        parseError(stmt, err);
        return;
    }
    if (toks_.empty()) {
        parseError(stmt, message(Msg::SetNeedsNames, {name}));
        return;
    }
    for (Token& t : toks_)
        if (t.kind == Tok::Ident) t.keyword = keywords().find(t.key);
    auto isPunct = [&](size_t k, char c) {
        return k < toks_.size() && toks_[k].kind == Tok::Punct && toks_[k].punct == c;
    };
    for (size_t k = 0; k < toks_.size();) {
        const Token& t = toks_[k];
        if (t.kind != Tok::Ident || t.keyword >= 0) {
            parseError(stmt, message(Msg::SetBadName, {name, t.text.empty() ? "''" : t.text}));
            return;
        }
        std::string symbol;
        toUpper(t.text, symbol);
        // Without a value $SET makes a name true: all ones, as the
        // comparisons give it; $RESET makes it false.
        uint32_t value = set ? 0xFFFFFFFFu : 0;
        ++k;
        if (set && isPunct(k, '=')) {
            size_t from = ++k;
            int paren = 0;
            for (; k < toks_.size(); ++k) {
                if (isPunct(k, '(')) ++paren;
                if (isPunct(k, ')')) --paren;
                if (paren == 0 && isPunct(k, ',')) break;
            }
            if (from == k) {
                parseError(stmt, message(Msg::ExprValueMissing));
                return;
            }
            if (!constantExpression(stmt, "SET", from, k, value)) return;
        }
        condSymbols_[symbol] = value;
        if (k < toks_.size() && !isPunct(k, ',')) {
            parseError(stmt, message(Msg::SetBadName, {name, toks_[k].text}));
            return;
        }
        ++k;
    }
}

// Controls: "$NAME" or "$NAME(argument)", several to a line.
void Assembler::parseControls(uint32_t stmt, std::string_view text, uint8_t depth) {
    stmts_[stmt].kind = Kind::Control;
    size_t i = 1;
    const size_t n = text.size();
    for (;;) {
        while (i < n && (isBlank(text[i]) || text[i] == '$')) ++i;
        if (i >= n || text[i] == ';') return;
        std::string name = controlName(text, i);
        if (name.empty()) {
            parseError(stmt, message(Msg::ControlNameMissing));
            return;
        }
        if (conditionalOf(name) != Cond::None) {
            parseError(stmt, message(Msg::CondNotFirst, {name}));
            return;
        }
        while (i < n && isBlank(text[i])) ++i;
        std::string_view arg;
        bool hasArg = false;
        if (i < n && text[i] == '(') {
            // The argument runs to the matching parenthesis.
            size_t close = i;
            int paren = 0;
            for (; close < n; ++close) {
                if (text[close] == '(') ++paren;
                if (text[close] == ')' && --paren == 0) break;
            }
            if (close >= n) {
                parseError(stmt, message(Msg::ControlParenMissing, {name}));
                return;
            }
            arg = text.substr(i + 1, close - i - 1);
            while (!arg.empty() && isBlank(arg.back())) arg.remove_suffix(1);
            while (!arg.empty() && isBlank(arg.front())) arg.remove_prefix(1);
            hasArg = true;
            i = close + 1;
        }
        if (name == "MOD51" || name == "M51") {
            mod51Written_ = true;
            if (mod51Read_) continue;
            mod51Read_ = true;
            uint32_t f;
            if (!loadFile(options_.mod51Path, "mod51", f)) {
                parseError(stmt, message(Msg::Mod51Unreadable, {options_.mod51Path}));
                continue;
            }
            bool savedList = listOn_;
            bool savedMod51 = currentMod51_;
            parseFile(f, static_cast<uint8_t>(depth + 1), true);
            listOn_ = savedList;
            currentMod51_ = savedMod51;
            if (ended_) return;
        } else if (name == "NOMOD51" || name == "NOMO") {
            noMod51Written_ = true;
        } else if (name == "LIST" || name == "LI") {
            listOn_ = true;
        } else if (name == "NOLIST" || name == "NOLI") {
            listOn_ = false;
        } else if (name == "COND" || name == "CO") {
            listSkipped_ = true;
        } else if (name == "NOCOND" || name == "NOCO") {
            listSkipped_ = false;
        } else if (name == "SAVE" || name == "SA") {
            savedListing_.push_back({listOn_, listSkipped_});
        } else if (name == "RESTORE" || name == "RS") {
            if (!savedListing_.empty()) {
                listOn_ = savedListing_.back().first;
                listSkipped_ = savedListing_.back().second;
                savedListing_.pop_back();
            }
        } else if (name == "SET" || name == "RESET") {
            setControl(stmt, name, hasArg ? arg : std::string_view());
        } else if (name == "INCLUDE" || name == "IC") {
            if (!hasArg || arg.empty()) {
                parseError(stmt, message(Msg::IncludeNeedsName));
                continue;
            }
            std::string written(arg);
            std::replace(written.begin(), written.end(), '\\', '/');
            std::filesystem::path p(written);
            if (p.is_relative()) {
                p = std::filesystem::path(files_[stmts_[stmt].file]->path).parent_path() / p;
            }
            std::string key = p.lexically_normal().generic_string();
            // Names are matched ignoring case, as the files are found.
            if (std::any_of(includeStack_.begin(), includeStack_.end(),
                            [&](const std::string& open) { return sameName(open, key); })) {
                parseError(stmt, message(Msg::IncludeRecursive, {arg}));
                continue;
            }
            if (depth + 1 > kMaxIncludeDepth) {
                parseError(stmt, message(Msg::IncludeTooDeep, {decimal(kMaxIncludeDepth)}));
                continue;
            }
            uint32_t f;
            if (!loadFile(p.generic_string(), std::string(arg), f)) {
                parseError(stmt, message(Msg::IncludeUnreadable, {arg}));
                continue;
            }
            bool savedMod51 = currentMod51_;
            parseFile(f, static_cast<uint8_t>(depth + 1), currentMod51_);
            currentMod51_ = savedMod51;
            if (ended_) return;
        } else if (isHarmless(name)) {
            parseWarning(stmt, message(Msg::ControlIgnored, {name}));
        } else {
            parseError(stmt, message(Msg::ControlUnknown, {name}));
        }
    }
}

}  // namespace ktx::asm51::detail
