#include "board/render.h"

#include <algorithm>
#include <cstdio>

namespace ktx::board {

namespace {

void escapeByte(std::string& out, uint8_t c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
        out += hex;
        return;
    }
    out += char(c);
}

}  // namespace

std::string quoteText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) escapeByte(out, uint8_t(c));
    out += '"';
    return out;
}

std::string serialText(uint8_t value, bool framingError) {
    if (framingError) return "\xEF\xBF\xBD";
    std::string out;
    if (value >= 0xA0) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value >= 0x80) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(value));
        out += hex;
    } else {
        escapeByte(out, value);
    }
    return out;
}

std::string renderEvent(const BoardEvent& event) {
    return "t=" + formatMillis(event.cycle) + "ms " + event.key + "=" + event.value;
}

std::vector<std::string> renderEvents(std::vector<BoardEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const BoardEvent& a, const BoardEvent& b) { return a.cycle < b.cycle; });
    std::vector<std::string> lines;
    lines.reserve(events.size());
    for (const BoardEvent& e : events) lines.push_back(renderEvent(e));
    return lines;
}

}  // namespace ktx::board
