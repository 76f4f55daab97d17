/*
 * Turns lines of user actions into timed events on a lab board, in two stages. Parsing splits a
 * line into words, reads the first as a time in machine cycles, picks the action by its verb and
 * checks the arguments, touching no board; a whole text or file goes through the same single-line
 * parser. Queueing then adds the run's start cycle to each action's time and hands it to the
 * board, where unknown names come to light. Faults travel as Portuguese messages that begin with
 * the place the line was written, never as exceptions of this code's own.
 */
#include "kit51/board_script.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "board/pins.h"

namespace ktx::kit {

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be private to this source.
const char* const kDurationForms = "500ms, 2s, 1,5s, 250us ou 120000c";

namespace {

constexpr uint64_t kDefaultHoldMs = 30;
// One pulse every two cycles at most. The message for a bad frequency in parseScriptLine writes
// this limit out as 460800 Hz, which means 921600 cycles a second, so the two must change
// together.
constexpr double kMaxFrequency = double(board::kCyclesPerSecond) / 2;
// Shown in the error messages only; a verb added to the chain in parseScriptLine has to be added
// here by hand.
constexpr const char* kActions = "tecla, aperta, fecha, abre, pulsos, para, digita";

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 character such as "µ"
// pass through intact.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// A decimal number with a comma or a point, and the rest of the text.
struct Number {
    double value = 0;
    bool whole = true;  // no fraction written
    // Points into the text given to parseNumber, so it is valid only while that text lives.
    std::string_view unit;
};

// Reads digits, then perhaps a comma or point with more digits, and leaves the rest as the unit
// without judging it. "1,5s" gives 1.5, whole = false and unit "s". There is no sign, so a value
// is never negative.
std::optional<Number> parseNumber(std::string_view text) {
    size_t i = 0;
    double value = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    Number n;
    if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
        ++i;
        n.whole = false;
        double scale = 0.1;
        size_t fraction = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value += (text[i++] - '0') * scale;
            scale /= 10;
            ++fraction;
        }
        // A separator needs digits after it: "5,s" is refused.
        if (fraction == 0) return std::nullopt;
    }
    // Digits are needed before the separator too, so ",5" is refused. Only the integer part is
    // counted; its limit of 12 keeps the cycle count within 64 bits even in seconds, about 9.2e17
    // for 999999999999 s.
    if (digits == 0 || digits > 12) return std::nullopt;
    n.value = value;
    n.unit = text.substr(i);
    return n;
}

// A frequency: "1000", "2,5", "2.5Hz", "2kHz".
std::optional<double> parseFrequency(std::string_view text) {
    const auto n = parseNumber(text);
    if (!n) return std::nullopt;
    const std::string unit = lower(n->unit);
    double hz = n->value;
    if (unit == "khz")
        hz *= 1000;
    else if (!unit.empty() && unit != "hz")
        return std::nullopt;
    return hz;
}

// Accepts digits and nothing else, no sign, blank or unit. Twelve digits at most cannot overflow
// 64 bits.
std::optional<uint64_t> parseWhole(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    return v;
}

// One word of a line: its text, with a quoted word unescaped.
struct Word {
    std::string text;
    bool quoted = false;
};

// Splits `line` into words; a word (not quoted) that starts with "#" ends
// the line, except the key of "TEMPO tecla #". An error for a quote left
// open or a bad escape.
std::optional<std::vector<Word>> splitWords(std::string_view line, std::string& error) {
    std::vector<Word> words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        // Reached at the end of the line or after trailing blanks. A "\r" counts as a blank, so
        // lines ending in CR LF need no other treatment.
        if (i >= line.size()) break;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    w.text += c;
                    continue;
                }
                // A backslash as the last character leaves the word open, so it is reported as a
                // missing quote.
                if (i >= line.size()) break;
                const char e = line[i++];
                switch (e) {
                    case 'r':
                        w.text += '\r';
                        break;
                    case 'n':
                        w.text += '\n';
                        break;
                    case 't':
                        w.text += '\t';
                        break;
                    case '\\':
                        w.text += '\\';
                        break;
                    case '"':
                        w.text += '"';
                        break;
                    case 'x': {
                        auto hex = [](char h) {
                            if (h >= '0' && h <= '9') return h - '0';
                            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                            return -1;
                        };
                        // Takes exactly two digits: \x1B gives 1 * 16 + 11 = 27, and in \x1B5 the
                        // 5 is an ordinary character. The bounds test comes first, so neither
                        // digit is read past the end of the line.
                        if (i + 2 <= line.size() && hex(line[i]) >= 0 && hex(line[i + 1]) >= 0) {
                            w.text += char(hex(line[i]) * 16 + hex(line[i + 1]));
                            i += 2;
                            break;
                        }
                        error = "\\x pede dois algarismos hexadecimais, como em \\x1B";
                        return std::nullopt;
                    }
                    default:
                        error = std::string("escape desconhecido \\") + e +
                                " (use \\r, \\n, \\t, \\\\, \\\" ou \\xNN)";
                        return std::nullopt;
                }
            }
            if (!closed) {
                error = "falta fechar as aspas";
                return std::nullopt;
            }
        } else {
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            w.text = std::string(line.substr(start, i - start));
            const bool keyHash =
                w.text == "#" && words.size() == 2 && lower(words[1].text) == "tecla";
            // The blanks were skipped above, so an unquoted word has at least one character here.
            // "500ms tecla # 50ms" keeps its "#", the third word, while "500ms tecla #5" loses the
            // key to a comment, because only a lone "#" is spared.
            if (w.text[0] == '#' && !keyHash) break;
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

// Scales the number to cycles and rounds to the nearest: "1,5s" is 1.5 * 921600 = 1382400, "250us"
// is 230.4 and becomes 230. A number without a unit is refused, as is a fraction of cycles such as
// "1,5c". Zero is a valid result; callers that need a positive time check for it.
std::optional<uint64_t> parseDuration(std::string_view text) {
    const auto n = parseNumber(text);
    if (!n) return std::nullopt;
    const std::string unit = lower(n->unit);
    double perUnit;
    if (unit == "s")
        perUnit = double(board::kCyclesPerSecond);
    else if (unit == "ms")
        perUnit = double(board::kCyclesPerSecond) / 1e3;
    else if (unit == "us" || unit == "µs")
        perUnit = double(board::kCyclesPerSecond) / 1e6;
    else if (unit == "c" && n->whole)
        perUnit = 1;
    else
        return std::nullopt;
    return uint64_t(std::llround(n->value * perUnit));
}

// Every failure returns before the single push_back at the end, so a result holds either an error
// or at most one action, never both.
ScriptResult parseScriptLine(std::string_view line, std::string_view where) {
    ScriptResult result;
    auto fail = [&](const std::string& message) {
        result.error = std::string(where) + ": " + message;
        return result;
    };
    std::string error;
    const auto words = splitWords(line, error);
    if (!words) return fail(error);
    if (words->empty()) return result;
    const std::vector<Word>& w = *words;

    ScriptAction a;
    a.where = std::string(where);
    const auto at = parseDuration(w[0].text);
    if (!at || w[0].quoted)
        return fail("tempo inválido " + quoted(w[0].text) + " (escreva por exemplo " +
                    kDurationForms + ")");
    a.at = *at;
    if (w.size() < 2)
        return fail("falta a ação depois do tempo (ações: " + std::string(kActions) + ")");
    const std::string verb = lower(w[1].text);
    const size_t args = w.size() - 2;
    // Does no bounds check: k must be below args, so each branch tests the count first.
    auto arg = [&](size_t k) -> const std::string& { return w[2 + k].text; };
    // Returns true when it has stored an error, the opposite sense of holdArg, so callers join
    // them as "tooMany(...) || !holdArg(...)".
    auto tooMany = [&](size_t most, const char* form) -> bool {
        if (args <= most) return false;
        result.error = std::string(where) + ": " + quoted(arg(most)) + " sobra; escreva " + form;
        return true;
    };
    auto holdArg = [&](size_t k) -> bool {
        // Multiplies before dividing, since this is integer arithmetic: 30 * 921600 / 1000 = 27648
        // cycles.
        a.hold = kDefaultHoldMs * board::kCyclesPerSecond / 1000;
        if (args <= k) return true;
        const auto hold = parseDuration(arg(k));
        // A zero hold would put press and release on the same cycle, so it is refused although
        // parseDuration accepts it.
        if (!hold || *hold == 0) {
            result.error = std::string(where) + ": duração inválida " + quoted(arg(k)) +
                           " (escreva por exemplo " + kDurationForms + ")";
            return false;
        }
        a.hold = *hold;
        return true;
    };
    if (verb == "tecla") {
        a.kind = ActionKind::Key;
        // The size is in bytes, so an accented letter in UTF-8 is refused. This check is also what
        // lets queueAction use name[0] as the key.
        if (args == 0 || arg(0).size() != 1)
            return fail("tecla pede uma tecla, um só caractere: tecla 5 [DURAÇÃO]");
        if (tooMany(2, "tecla T [DURAÇÃO]") || !holdArg(1)) return result;
        a.name = arg(0);
    } else if (verb == "aperta" || verb == "fecha" || verb == "abre") {
        a.kind = verb == "aperta"  ? ActionKind::Push
                 : verb == "fecha" ? ActionKind::Close
                                   : ActionKind::Open;
        if (args == 0) return fail(verb + " pede o nome de um botão ou chave, como INT0");
        if (a.kind == ActionKind::Push) {
            if (tooMany(2, "aperta NOME [DURAÇÃO]") || !holdArg(1)) return result;
        } else if (tooMany(1, (verb + " NOME").c_str())) {
            return result;
        }
        a.name = arg(0);
    } else if (verb == "pulsos") {
        a.kind = ActionKind::PulsesStart;
        if (args < 2) return fail("pulsos pede o nome da fonte e a frequência: pulsos T0 1000 [N]");
        if (tooMany(3, "pulsos NOME HZ [N]")) return result;
        a.name = arg(0);
        const auto hz = parseFrequency(arg(1));
        if (!hz || !(*hz > 0) || *hz > kMaxFrequency)
            return fail("frequência inválida " + quoted(arg(1)) +
                        " (acima de 0 e até 460800 Hz, como 1000, 2,5 ou 2kHz)");
        a.frequency = *hz;
        if (args == 3) {
            const auto n = parseWhole(arg(2));
            // An explicit 0 is refused because a count of 0 in the action means pulses without
            // end, which is written by leaving the argument out.
            if (!n || *n == 0) return fail("quantidade de pulsos inválida " + quoted(arg(2)));
            a.count = *n;
        }
    } else if (verb == "para") {
        a.kind = ActionKind::PulsesStop;
        if (args == 0) return fail("para pede o nome de uma fonte de pulsos, como T0");
        if (tooMany(1, "para NOME")) return result;
        a.name = arg(0);
    } else if (verb == "digita") {
        a.kind = ActionKind::Type;
        // The quotes are compulsory even for a single word: digita abc is an error.
        if (args == 0 || !w[2].quoted)
            return fail("digita pede um texto entre aspas: digita \"abc\\r\"");
        if (tooMany(1, "digita \"TEXTO\"")) return result;
        a.text = arg(0);
    } else {
        return fail("ação desconhecida " + quoted(w[1].text) + " (ações: " + kActions + ")");
    }
    result.actions.push_back(std::move(a));
    return result;
}

// All or nothing: the first fault drops the actions already read. Actions stay in the order
// written, not sorted by time.
ScriptResult parseScriptText(std::string_view text, std::string_view source) {
    ScriptResult result;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counts blank and comment lines too, so the number in a message matches the one in an
        // editor.
        ++number;
        ScriptResult one =
            parseScriptLine(line, std::string(source) + ", linha " + std::to_string(number));
        if (!one.error.empty()) {
            result.error = std::move(one.error);
            result.actions.clear();
            return result;
        }
        for (ScriptAction& a : one.actions) result.actions.push_back(std::move(a));
    }
    return result;
}

ScriptResult loadScriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ScriptResult result;
        result.error = "não foi possível ler " + quoted(path) + ": " + std::strerror(errno);
        return result;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call returns, and the actions keep copies of their text
    // rather than views, so nothing points into it afterwards.
    return parseScriptText(text.str(), path);
}

// Turns one action into one or two board events. With startCycle 1000, "500ms tecla 5" presses at
// 1000 + 460800 = 461800 and releases at 461800 + 27648 = 489448.
std::string queueAction(board::Board& board, const ScriptAction& action, uint64_t startCycle) {
    const uint64_t at = startCycle + action.at;
    const std::string where = action.where + ": ";
    switch (action.kind) {
        case ActionKind::Key:
            if (!board.keypad()) return where + "a placa não tem teclado";
            if (!board.setKey(action.name[0], true, at))
                return where + "o teclado não tem a tecla " + quoted(action.name);
            // The press above has already shown that the key exists, so the result of the release
            // is not looked at.
            board.setKey(action.name[0], false, at + action.hold);
            return {};
        case ActionKind::Push:
        case ActionKind::Close:
        case ActionKind::Open:
            // Push and Close both close the contact here and Open opens it; Push alone goes on to
            // queue the opening.
            if (!board.setInput(action.name, action.kind != ActionKind::Open, at))
                return where + "a placa não tem botão nem chave " + quoted(action.name);
            if (action.kind == ActionKind::Push)
                board.setInput(action.name, false, at + action.hold);
            return {};
        case ActionKind::PulsesStart:
            if (!board.startPulses(action.name, action.frequency, action.count, at))
                return where + "a placa não tem fonte de pulsos " + quoted(action.name);
            return {};
        case ActionKind::PulsesStop:
            if (!board.stopPulses(action.name, at))
                return where + "a placa não tem fonte de pulsos " + quoted(action.name);
            return {};
        case ActionKind::Type:
            if (!board.typeSerial(action.text, at))
                return where + "a placa não tem terminal serial";
            return {};
    }
    // Every kind returns inside the switch; this covers a value outside the enumeration.
    return {};
}

}  // namespace ktx::kit
