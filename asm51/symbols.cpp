// The symbol table: an open-addressing index over the symbols, definitions
// in each pass, and the words that name a symbol's place.
#include <algorithm>
#include <optional>

#include "asm51/assembler.h"
#include "asm51/keywords.h"

namespace ktx::asm51::detail {

void Assembler::resizeSlots(size_t size) {
    std::vector<Slot> bigger;
    bigger.reserve(size);
    prefault(bigger.data(), size * sizeof(Slot));
    bigger.assign(size, Slot{0, -1});
    size_t m = bigger.size() - 1;
    for (const Slot& k : slots_) {
        if (k.symbol < 0) continue;
        size_t j = k.hash & m;
        while (bigger[j].symbol >= 0) j = (j + 1) & m;
        bigger[j] = k;
    }
    slots_.swap(bigger);
}

int32_t Assembler::symbolFor(std::string_view name, uint32_t hash, bool mod51) {
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].symbol >= 0; i = (i + 1) & mask) {
        if (slots_[i].hash != hash) continue;
        Symbol& y = symbols_[slots_[i].symbol];
        if (sameName(nameOf(y), name)) {
            if (!mod51) y.referenced = true;
            return slots_[i].symbol;
        }
    }
    int32_t idx = static_cast<int32_t>(symbols_.size());
    Symbol s;
    s.nameBegin = static_cast<uint32_t>(names_.size());
    s.nameLength = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));
    for (char c : name.substr(0, s.nameLength))
        names_.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    s.hash = hash;
    s.referenced = !mod51;
    symbols_.push_back(std::move(s));
    slots_[i] = Slot{hash, idx};
    if (symbols_.size() * 2 > slots_.size()) resizeSlots(slots_.size() * 2);
    return idx;
}

const std::vector<PredefinedName>& predefinedNames() {
    static const std::vector<PredefinedName> names = [] {
        // Each line of mod51 that defines a name: NAME TYPE VALUE.
        std::vector<PredefinedName> out;
        std::string_view text = builtInMod51();
        std::vector<Token> toks;
        std::string err;
        for (size_t pos = 0; pos < text.size();) {
            size_t eol = std::min(text.find('\n', pos), text.size());
            if (tokenize(text.substr(pos, eol - pos), toks, err) && toks.size() == 3 &&
                toks[0].kind == Tok::Ident && toks[1].kind == Tok::Ident &&
                toks[2].kind == Tok::Number) {
                int16_t k = keywords().find(toks[1].key);
                const Keyword* kw = k >= 0 ? &keywords().at(k) : nullptr;
                SymType type = SymType::Undefined;
                if (kw && kw->cat == Cat::Directive) {
                    switch (static_cast<Dir>(kw->id)) {
                        case Dir::DATA:
                            type = SymType::Data;
                            break;
                        case Dir::BIT:
                            type = SymType::Bit;
                            break;
                        case Dir::CODE:
                            type = SymType::Code;
                            break;
                        case Dir::IDATA:
                            type = SymType::IData;
                            break;
                        case Dir::XDATA:
                            type = SymType::XData;
                            break;
                        case Dir::EQU:
                            type = SymType::Number;
                            break;
                        default:
                            break;
                    }
                }
                if (type != SymType::Undefined) {
                    std::string name;
                    toUpper(toks[0].text, name);
                    out.push_back({name, type, toks[2].value});
                }
            }
            pos = eol + 1;
        }
        return out;
    }();
    return names;
}

void Assembler::predefineNames() {
    for (const PredefinedName& p : predefinedNames()) {
        int32_t k = symbolFor(p.name, nameHash(p.name), true);
        Symbol& y = symbols_[k];
        if (y.bankRegister >= 0) continue;
        y.predefined = true;
        y.fromMod51 = true;
        y.type = p.type;
        y.value = p.value;
        predefined_.push_back(k);
    }
}

std::string Assembler::undefinedMessage(std::string_view name) {
    // With $NOMOD51 and no $MOD51, say so when the name is one of the 8051's.
    if (noMod51Written_ && !mod51Read_) {
        for (const PredefinedName& p : predefinedNames())
            if (sameName(p.name, name)) return message(Msg::SymbolUndefinedNoMod51, {name});
    }
    return message(Msg::SymbolUndefined, {name});
}

std::string Assembler::where(const Stmt& s) const {
    if (s.file == 0) return message(Msg::SymbolWhereLine, {decimal(s.line)});
    return message(Msg::SymbolWhereLineOf, {decimal(s.line), files_[s.file]->name});
}

void Assembler::define(int32_t sym, SymType type, uint32_t value, bool isSet) {
    Symbol& y = symbols_[sym];
    if (y.bankRegister >= 0) {
        error(message(Msg::SymbolPredefinedRegister, {nameOf(y)}));
        return;
    }
    if (y.predefined) {
        // The program's own definition wins over the 8051's name; the
        // lines above that used the old value are done again.
        y.predefined = false;
        y.definedPass = 0;
        y.fromMod51 = false;
        changed_ = true;
    }
    if (y.definedPass == pass_) {
        if (isSet && y.isSet) {
            y.value = value;
            y.type = type;
            y.stmt = static_cast<int32_t>(cur_);
            return;
        }
        const Stmt& first = stmts_[y.stmt];
        error(first.mod51 ? message(Msg::SymbolDuplicateMod51, {nameOf(y)})
                          : message(Msg::SymbolDuplicateLine, {nameOf(y), where(first)}));
        return;
    }
    if (y.definedPass == 0 || (!isSet && (y.value != value || y.type != type))) changed_ = true;
    y.definedPass = static_cast<uint16_t>(pass_);
    y.value = value;
    y.type = type;
    y.isSet = isSet;
    y.failedDefinition = false;
    y.stmt = static_cast<int32_t>(cur_);
    y.fromMod51 = stmts_[cur_].mod51;
}

}  // namespace ktx::asm51::detail
