#include "board/board_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "board/board_presets.h"

namespace ktx::board {

namespace {

// ---- Words ----

struct Word {
    std::string text;
    int column = 1;  // of its first character, counted in characters from 1
};

bool isContinuation(char c) {
    return (uint8_t(c) & 0xC0) == 0x80;
}

std::vector<Word> splitWords(std::string_view line) {
    std::vector<Word> words;
    int column = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++column;
            ++i;
            continue;
        }
        if (line[i] == '#' || line[i] == ';') break;
        Word w;
        w.column = column + 1;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (!isContinuation(line[i])) ++column;
            w.text += line[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

// Characters from the start of `text` to byte `offset`.
int charsBefore(std::string_view text, size_t offset) {
    int n = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (!isContinuation(text[i])) ++n;
    return n;
}

// Lower case without accents, for keywords.
std::string fold(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kAccents[] = {
        {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ã", 'a'}, {"ä", 'a'}, {"é", 'e'}, {"ê", 'e'},
        {"è", 'e'}, {"í", 'i'}, {"ó", 'o'}, {"ô", 'o'}, {"õ", 'o'}, {"ö", 'o'}, {"ú", 'u'},
        {"ü", 'u'}, {"ç", 'c'}, {"Á", 'a'}, {"À", 'a'}, {"Â", 'a'}, {"Ã", 'a'}, {"É", 'e'},
        {"Ê", 'e'}, {"Í", 'i'}, {"Ó", 'o'}, {"Ô", 'o'}, {"Õ", 'o'}, {"Ú", 'u'}, {"Ç", 'c'},
    };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool matched = false;
        if (uint8_t(text[i]) >= 0x80) {
            for (const auto& [accented, plain] : kAccents) {
                if (text.substr(i, accented.size()) == accented) {
                    out += plain;
                    i += accented.size();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            const char c = text[i++];
            out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    return out;
}

// ---- Faults ----

struct Fault {
    int line = 0;
    int column = 0;  // 0: the whole line
    std::string message;
};

[[noreturn]] void fail(int line, int column, std::string message) {
    throw Fault{line, column, std::move(message)};
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// ---- Pins ----

struct Alias {
    std::string_view name;
    Pin pin;
};
constexpr Alias kAliases[] = {
    {"int0", {3, 2}}, {"int1", {3, 3}}, {"t0", {3, 4}}, {"t1", {3, 5}},
    {"rxd", {3, 0}},  {"txd", {3, 1}},  {"wr", {3, 6}}, {"rd", {3, 7}},
};

const char* const kPinHelp = "escreva como P1.3, P1, P1.0-P1.3, P1.0,P1.2 ou INT0";

// "p1.3" (folded) from `i`; advances `i`. The port alone when `whole` may be.
std::optional<Pin> readPin(std::string_view s, size_t& i, bool& wholePort) {
    wholePort = false;
    if (i + 1 >= s.size() || s[i] != 'p' || s[i + 1] < '0' || s[i + 1] > '3') return std::nullopt;
    Pin pin{uint8_t(s[i + 1] - '0'), 0};
    i += 2;
    if (i < s.size() && s[i] == '.') {
        if (i + 1 >= s.size() || s[i + 1] < '0' || s[i + 1] > '7') return std::nullopt;
        pin.bit = uint8_t(s[i + 1] - '0');
        i += 2;
    } else {
        wholePort = true;
    }
    return pin;
}

// The pins of one word (or of the value part of a word, starting at
// character column `column`).
std::vector<Pin> parsePins(std::string_view written, int line, int column) {
    const std::string s = fold(written);
    std::vector<Pin> pins;
    size_t i = 0;
    const auto bad = [&](size_t at) {
        size_t end = s.find(',', at);
        const std::string_view item = std::string_view(written).substr(
            at, end == std::string::npos ? written.npos : end - at);
        fail(line, column + charsBefore(written, at),
             "pino inválido " + quoted(item.empty() ? written : item) + ": " + kPinHelp);
    };
    if (s.empty()) fail(line, column, std::string("faltam os pinos: ") + kPinHelp);
    while (true) {
        const size_t itemStart = i;
        bool matchedAlias = false;
        for (const Alias& a : kAliases) {
            const size_t end = i + a.name.size();
            if (s.compare(i, a.name.size(), a.name) == 0 && (end == s.size() || s[end] == ',')) {
                pins.push_back(a.pin);
                i = end;
                matchedAlias = true;
                break;
            }
        }
        if (!matchedAlias) {
            bool whole = false;
            const auto first = readPin(s, i, whole);
            if (!first) bad(itemStart);
            if (whole) {
                for (uint8_t b = 0; b < 8; ++b) pins.push_back({first->port, b});
            } else if (i < s.size() && s[i] == '-') {
                ++i;
                Pin last{first->port, 0};
                if (i < s.size() && s[i] == 'p') {
                    bool lastWhole = false;
                    const auto p = readPin(s, i, lastWhole);
                    if (!p || lastWhole) bad(itemStart);
                    if (p->port != first->port)
                        fail(line, column + charsBefore(written, itemStart),
                             "o intervalo " + quoted(written.substr(itemStart, i - itemStart)) +
                                 " passa de uma porta a outra: um intervalo fica numa porta só");
                    last = *p;
                } else if (i < s.size() && s[i] >= '0' && s[i] <= '7') {
                    last.bit = uint8_t(s[i++] - '0');
                } else {
                    bad(itemStart);
                }
                const int step = last.bit >= first->bit ? 1 : -1;
                for (int b = first->bit;; b += step) {
                    pins.push_back({first->port, uint8_t(b)});
                    if (b == last.bit) break;
                }
            } else {
                pins.push_back(*first);
            }
        }
        if (i == s.size()) break;
        if (s[i] != ',') bad(itemStart);
        ++i;
    }
    return pins;
}

// ---- Numbers ----

std::optional<double> parseNumber(std::string_view text) {
    std::string s(text);
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty() || s.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    if (std::count(s.begin(), s.end(), '.') > 1 || s == ".") return std::nullopt;
    return std::strtod(s.c_str(), nullptr);
}

// ---- The board as it is read ----

enum class Drive : uint8_t { None, Source, Bus };

struct PinUse {
    Drive drive = Drive::None;
    std::string owner;  // "botao INT0"
    int line = 0;
};

class Reader {
public:
    explicit Reader(std::string_view source) : source_(source) {}

    BoardFileResult read(std::string_view text) {
        BoardFileResult result;
        try {
            if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
            int lineNo = 0;
            size_t at = 0;
            while (at <= text.size()) {
                size_t end = text.find('\n', at);
                if (end == std::string_view::npos) end = text.size();
                std::string_view line = text.substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                ++lineNo;
                readLine(lineNo, splitWords(line));
                at = end + 1;
            }
            result.board = std::move(board_);
        } catch (const Fault& f) {
            std::string where = source_.empty() ? "" : std::string(source_) + ", ";
            where += "linha " + std::to_string(f.line);
            if (f.column > 0) where += ", coluna " + std::to_string(f.column);
            result.error = where + ": " + f.message;
        }
        return result;
    }

private:
    // One "key=value" or plain word of a line.
    struct Param {
        std::string key;  // folded; empty for a plain word
        std::string value;
        int column = 0;       // of the word
        int valueColumn = 0;  // of the value
        const Word* word = nullptr;
        bool used = false;
    };

    struct Line {
        int number = 0;
        std::string kind;  // the peripheral's keyword as the messages name it
        std::vector<Param> params;
    };

    void readLine(int number, const std::vector<Word>& words) {
        if (words.empty()) return;
        Line line;
        line.number = number;
        for (size_t i = 1; i < words.size(); ++i) {
            Param p;
            p.word = &words[i];
            p.column = words[i].column;
            const size_t eq = words[i].text.find('=');
            if (eq == std::string::npos) {
                p.value = words[i].text;
                p.valueColumn = p.column;
            } else {
                p.key = fold(std::string_view(words[i].text).substr(0, eq));
                p.value = words[i].text.substr(eq + 1);
                p.valueColumn = p.column + charsBefore(words[i].text, eq + 1);
            }
            line.params.push_back(std::move(p));
        }
        const std::string kind = fold(words[0].text);
        if (kind == "leds" || kind == "led") {
            line.kind = "leds";
            readLeds(line);
        } else if (kind == "botao" || kind == "botoes") {
            line.kind = "botao";
            readInputs(line, board_.buttons);
        } else if (kind == "chaves" || kind == "chave") {
            line.kind = "chave";
            readInputs(line, board_.switches);
        } else if (kind == "pulsos" || kind == "pulso") {
            line.kind = "pulsos";
            readPulses(line);
        } else if (kind == "display7" || kind == "display") {
            line.kind = "display7";
            readDisplay(line);
        } else if (kind == "lcd") {
            line.kind = "lcd";
            readLcd(line);
        } else if (kind == "teclado") {
            line.kind = "teclado";
            readKeypad(line);
        } else if (kind == "serial" || kind == "terminal") {
            line.kind = "serial";
            readSerial(line);
        } else {
            fail(number, words[0].column,
                 "periférico desconhecido " + quoted(words[0].text) +
                     ": use leds, botao, chaves, pulsos, display7, lcd, teclado ou serial");
        }
        for (const Param& p : line.params) {
            if (p.used) continue;
            if (p.key.empty())
                fail(number, p.column,
                     "palavra inesperada " + quoted(p.word->text) + " em " + line.kind);
            fail(number, p.column,
                 "parâmetro desconhecido " +
                     quoted(std::string_view(p.word->text).substr(0, p.word->text.find('='))) +
                     " em " + line.kind);
        }
    }

    // The parameter `key` of the line, at most once.
    Param* param(Line& line, std::string_view key) {
        Param* found = nullptr;
        for (Param& p : line.params) {
            if (p.key != key) continue;
            if (found)
                fail(line.number, p.column,
                     "parâmetro repetido " + quoted(key) + " em " + line.kind);
            found = &p;
        }
        if (found) found->used = true;
        return found;
    }

    Param& required(Line& line, std::string_view key, std::string_view what) {
        Param* p = param(line, key);
        if (!p)
            fail(
                line.number, 0,
                "falta " + std::string(key) + "= em " + line.kind + " (" + std::string(what) + ")");
        return *p;
    }

    std::vector<Pin> pinsOf(const Line& line, const Param& p) {
        return parsePins(p.value, line.number, p.valueColumn);
    }

    Pin onePin(const Line& line, const Param& p, std::string_view what) {
        const auto pins = pinsOf(line, p);
        if (pins.size() != 1)
            fail(line.number, p.valueColumn,
                 std::string(what) + " pede um pino só, e " + quoted(p.value) + " dá " +
                     std::to_string(pins.size()));
        return pins[0];
    }

    [[noreturn]] void countPins(const Line& line, const Param& p, size_t got,
                                std::string_view wanted) {
        fail(line.number, p.valueColumn,
             p.key + "= em " + line.kind + " pede " + std::string(wanted) + ", e " +
                 quoted(p.value) + " dá " + std::to_string(got));
    }

    bool flagValue(const Line& line, Param* p, bool otherwise) {
        if (!p) return otherwise;
        if (p->value == "0") return false;
        if (p->value == "1") return true;
        fail(line.number, p->valueColumn,
             "valor inválido " + quoted(p->value) + " para " + p->key + "=: use 0 ou 1");
    }

    // A pin of one peripheral: once within it, and not against another
    // peripheral's drive.
    void claim(const Line& line, int column, Pin pin, Drive drive, const std::string& owner,
               std::vector<Pin>& mine) {
        if (std::find(mine.begin(), mine.end(), pin) != mine.end())
            fail(line.number, column,
                 "o pino " + pinName(pin) + " aparece duas vezes em " + line.kind);
        mine.push_back(pin);
        if (drive == Drive::None) return;
        PinUse& use = uses_[size_t(pin.port * 8 + pin.bit)];
        if (use.drive == Drive::Source || (use.drive == Drive::Bus && drive == Drive::Source))
            fail(line.number, column,
                 "o pino " + pinName(pin) + " já está ligado a " + use.owner + " (linha " +
                     std::to_string(use.line) + ")");
        if (use.drive == Drive::None) use = {drive, owner, line.number};
    }

    void once(const Line& line, int& seenAt) {
        if (seenAt != 0)
            fail(line.number, 0,
                 "só pode haver um " + line.kind + " na placa (o outro está na linha " +
                     std::to_string(seenAt) + ")");
        seenAt = line.number;
    }

    using Names = std::vector<std::pair<std::string, int>>;
    void nameOnce(const Line& line, int column, const std::string& name, Names& names) {
        const std::string key = fold(name);
        for (const auto& [other, at] : names)
            if (other == key)
                fail(line.number, column,
                     "o nome " + quoted(name) + " já é usado na linha " + std::to_string(at));
        names.emplace_back(key, line.number);
    }

    // ---- The peripherals ----

    void readLeds(Line& line) {
        const bool litHigh = flagValue(line, param(line, "aceso"), true);
        bool any = false;
        for (Param& p : line.params) {
            if (!p.key.empty()) continue;
            p.used = true;
            any = true;
            LedsLayout leds;
            leds.name = p.value;
            for (char& c : leds.name)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
            leds.pins = pinsOf(line, p);
            leds.litHigh = litHigh;
            std::vector<Pin> mine;
            for (Pin pin : leds.pins) claim(line, p.valueColumn, pin, Drive::None, {}, mine);
            nameOnce(line, p.column, leds.name, ledNames_);
            board_.leds.push_back(std::move(leds));
        }
        if (!any) fail(line.number, 0, "faltam os pinos dos leds, como em \"leds P1\"");
    }

    // NOME=PINO or PINOS items, each a pin with a name.
    std::vector<InputLayout> items(Line& line, Drive drive, std::string_view owner) {
        std::vector<InputLayout> found;
        for (Param& p : line.params) {
            if (p.used) continue;
            p.used = true;
            std::vector<Pin> mine;
            if (!p.key.empty()) {
                const std::string name = p.word->text.substr(0, p.word->text.find('='));
                const Pin pin = onePin(line, p, line.kind + " " + name);
                nameOnce(line, p.column, name, names_);
                claim(line, p.valueColumn, pin, drive, std::string(owner) + " " + name, mine);
                found.push_back({name, pin});
                continue;
            }
            // Each item of a list: a single pin is called as written, the
            // pins of a port or a range by their own names.
            size_t at = 0;
            while (at <= p.value.size()) {
                size_t end = p.value.find(',', at);
                if (end == std::string::npos) end = p.value.size();
                const std::string item = p.value.substr(at, end - at);
                const int column = p.valueColumn + charsBefore(p.value, at);
                const std::vector<Pin> pins = parsePins(item, line.number, column);
                for (Pin pin : pins) {
                    std::string name = pins.size() == 1 ? item : pinName(pin);
                    for (char& c : name)
                        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                    nameOnce(line, column, name, names_);
                    claim(line, column, pin, drive, std::string(owner) + " " + name, mine);
                    found.push_back({name, pin});
                }
                at = end + 1;
            }
        }
        if (found.empty())
            fail(line.number, 0,
                 "faltam os pinos em " + line.kind + ", como em \"" + line.kind + " INT0\"");
        return found;
    }

    void readInputs(Line& line, std::vector<InputLayout>& into) {
        for (InputLayout& input : items(line, Drive::Source, line.kind)) into.push_back(input);
    }

    void readPulses(Line& line) {
        double frequency = 0;
        uint64_t count = 0;
        if (Param* p = param(line, "frequencia")) {
            std::string value = fold(p->value);
            double unit = 1;
            if (value.size() > 2 && value.ends_with("hz")) value.resize(value.size() - 2);
            if (value.size() > 1 && value.ends_with("k")) {
                value.pop_back();
                unit = 1000;
            }
            auto f = parseNumber(value);
            if (f) *f *= unit;
            if (!f || *f <= 0)
                fail(line.number, p->valueColumn,
                     "frequência inválida " + quoted(p->value) + ": use hertz, como 1000 ou 0,5");
            if (*f > double(kCyclesPerSecond) / 2)
                fail(line.number, p->valueColumn,
                     "frequência " + quoted(p->value) +
                         " acima do máximo de 460800 Hz (um ciclo de máquina em cada nível)");
            frequency = *f;
        }
        if (Param* p = param(line, "quantidade")) {
            const auto n = parseNumber(p->value);
            if (!n || *n < 1 || *n != std::floor(*n) || *n > 1e15)
                fail(line.number, p->valueColumn,
                     "quantidade inválida " + quoted(p->value) + ": use um número de pulsos");
            if (frequency == 0)
                fail(line.number, p->column, "quantidade= em pulsos pede também frequencia=");
            count = uint64_t(*n);
        }
        for (const InputLayout& item : items(line, Drive::Source, "pulsos"))
            board_.pulses.push_back({item.name, item.pin, frequency, count});
    }

    void readDisplay(Line& line) {
        DisplayLayout display;
        Param& segments = required(line, "segmentos", "os pinos dos segmentos a-g e do ponto");
        display.segments = pinsOf(line, segments);
        if (display.segments.size() != 7 && display.segments.size() != 8)
            countPins(line, segments, display.segments.size(), "7 ou 8 pinos (a-g e o ponto)");
        std::vector<Pin> mine;
        for (Pin pin : display.segments)
            claim(line, segments.valueColumn, pin, Drive::None, {}, mine);
        if (Param* digits = param(line, "digitos")) {
            display.digits = pinsOf(line, *digits);
            if (display.digits.size() > 8)
                countPins(line, *digits, display.digits.size(), "até 8 pinos");
            for (Pin pin : display.digits)
                claim(line, digits->valueColumn, pin, Drive::None, {}, mine);
        }
        display.digitsHigh = flagValue(line, param(line, "digito_ativo"), false);
        int polarity = 0;
        for (Param& p : line.params) {
            if (!p.key.empty()) continue;
            const std::string word = fold(p.value);
            if (word != "anodo_comum" && word != "catodo_comum") continue;
            if (polarity != 0)
                fail(line.number, p.column,
                     "display7 tem anodo_comum ou catodo_comum, não os dois");
            p.used = true;
            polarity = word == "anodo_comum" ? 1 : 2;
        }
        if (polarity == 0) fail(line.number, 0, "falta anodo_comum ou catodo_comum em display7");
        display.segmentsHigh = polarity == 2;
        board_.displays.push_back(std::move(display));
    }

    void readLcd(Line& line) {
        once(line, lcdLine_);
        LcdLayout lcd;
        std::vector<Pin> mine;
        Param& rs = required(line, "rs", "o pino RS");
        lcd.rs = onePin(line, rs, "rs=");
        claim(line, rs.valueColumn, lcd.rs, Drive::None, {}, mine);
        if (Param* rw = param(line, "rw")) {
            lcd.rw = onePin(line, *rw, "rw=");
            claim(line, rw->valueColumn, *lcd.rw, Drive::None, {}, mine);
        }
        Param& e = required(line, "e", "o pino E");
        lcd.e = onePin(line, e, "e=");
        claim(line, e.valueColumn, lcd.e, Drive::None, {}, mine);
        Param& data = required(line, "dados", "os pinos D0-D7 ou D4-D7");
        lcd.data = pinsOf(line, data);
        if (lcd.data.size() != 8 && lcd.data.size() != 4)
            countPins(line, data, lcd.data.size(), "8 pinos (D0-D7) ou 4 (D4-D7)");
        for (Pin pin : lcd.data)
            claim(line, data.valueColumn, pin, Drive::Bus, "lcd (dados)", mine);
        board_.lcd = std::move(lcd);
    }

    void readKeypad(Line& line) {
        once(line, keypadLine_);
        KeypadLayout keypad;
        std::vector<Pin> mine;
        const std::pair<const char*, std::array<Pin, 4>*> kLines[] = {{"linhas", &keypad.rows},
                                                                      {"colunas", &keypad.columns}};
        for (auto [key, lines] : kLines) {
            Param& p = required(line, key, "4 pinos");
            const auto pins = pinsOf(line, p);
            if (pins.size() != 4) countPins(line, p, pins.size(), "4 pinos");
            std::copy(pins.begin(), pins.end(), lines->begin());
            for (Pin pin : pins) claim(line, p.valueColumn, pin, Drive::Bus, "teclado", mine);
        }
        if (Param* labels = param(line, "teclas")) {
            const bool ascii = std::all_of(labels->value.begin(), labels->value.end(),
                                           [](char c) { return c > ' ' && c < 0x7F; });
            if (labels->value.size() != 16 || !ascii)
                fail(line.number, labels->valueColumn,
                     "teclas= pede 16 letras, algarismos ou sinais, um por tecla, linha a linha");
            keypad.labels = labels->value;
        }
        board_.keypad = std::move(keypad);
    }

    void readSerial(Line& line) {
        once(line, serialLine_);
        SerialLayout serial;
        Param* rate = param(line, "taxa");
        for (Param& p : line.params) {
            if (!p.key.empty() || p.used) continue;
            if (rate) fail(line.number, p.column, "a taxa do serial está dada duas vezes");
            p.used = true;
            rate = &p;
        }
        if (rate) {
            const auto n = parseNumber(rate->value);
            if (!n || *n < 1 || *n != std::floor(*n) || *n > double(kCyclesPerSecond) / 2)
                fail(line.number, rate->valueColumn,
                     "taxa inválida " + quoted(rate->value) +
                         ": use bits por segundo, como 9600 (até 460800)");
            serial.baud = uint32_t(*n);
        }
        std::vector<Pin> mine;
        claim(line, 0, Pin{3, 0}, Drive::Source, "serial (RXD)", mine);
        board_.serial = serial;
    }

    std::string_view source_;
    BoardLayout board_;
    std::array<PinUse, 32> uses_{};
    Names names_;     // buttons, switches and pulse sources
    Names ledNames_;  // rows of LEDs
    int lcdLine_ = 0, keypadLine_ = 0, serialLine_ = 0;
};

}  // namespace

BoardFileResult parseBoardText(std::string_view text, std::string_view source) {
    return Reader(source).read(text);
}

BoardFileResult loadBoardFile(const std::string& path) {
    BoardFileResult result;
    const auto failed = [&] {
        result.error = "não foi possível ler " + quoted(path) + ": " + std::strerror(errno);
        return result;
    };
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return failed();
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool error = std::ferror(file);
    const int reason = errno;
    std::fclose(file);
    if (error) {
        errno = reason;
        return failed();
    }
    return parseBoardText(text, path);
}

std::span<const BoardPreset> boardPresets() {
    return kBoardPresets;
}

const BoardPreset* findBoardPreset(std::string_view name) {
    const std::string wanted = fold(name);
    for (const BoardPreset& preset : kBoardPresets)
        if (preset.name == wanted) return &preset;
    return nullptr;
}

BoardLayout defaultBoard() {
    BoardFileResult result = parseBoardText(kBoardPresets[0].text, kBoardPresets[0].name);
    if (!result.board) throw std::logic_error("the default board does not read: " + result.error);
    return std::move(*result.board);
}

}  // namespace ktx::board
