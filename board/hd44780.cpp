#include "board/hd44780.h"

namespace ktx::board {

Hd44780::Hd44780(uint64_t powerOnCycle)
    : busyUntil_(powerOnCycle + kPowerOnCycles), readyAt_(busyUntil_) {
    ddram_.fill(0x20);
}

void Hd44780::write(bool rs, uint8_t bus, uint64_t cycle) {
    uint8_t value = bus;
    if (!eightBit_) {
        if (!lowNext_) {
            highNibble_ = bus & 0xF0;
            lowNext_ = true;
            return;
        }
        lowNext_ = false;
        value = uint8_t(highNibble_ | (bus >> 4));
    }
    if (busy(cycle)) {
        ++ignored_;
        return;
    }
    execute(rs, value, cycle);
}

uint8_t Hd44780::output(bool rs, uint64_t cycle) const {
    uint8_t value;
    if (rs)
        value = inCgram_ ? cgram_[address_ & 63] : ddram(address_);
    else
        value = uint8_t((busy(cycle) ? 0x80 : 0) | (address_ & 0x7F));
    if (eightBit_) return value;
    return uint8_t((lowNext_ ? value << 4 : value & 0xF0) | 0x0F);
}

void Hd44780::readEnd(bool rs) {
    if (!eightBit_) {
        lowNext_ = !lowNext_;
        if (lowNext_) return;  // only half of the byte has been read
    }
    if (rs) step(increment_);
}

void Hd44780::execute(bool rs, uint8_t value, uint64_t cycle) {
    ++revision_;
    if (rs) {
        dataWrite(value);
        busyUntil_ = cycle + kInstructionCycles;
    } else {
        instruction(value, cycle);
    }
}

void Hd44780::dataWrite(uint8_t value) {
    if (inCgram_) {
        cgram_[address_ & 63] = value;
    } else {
        const int index = ddramIndex(address_);
        if (index >= 0) ddram_[size_t(index)] = value;
        if (shiftOnWrite_) shift_ = (shift_ + (increment_ ? 1 : 79)) % 80;
    }
    step(increment_);
}

void Hd44780::instruction(uint8_t value, uint64_t cycle) {
    uint64_t time = kInstructionCycles;
    if (value & 0x80) {  // set DDRAM address
        address_ = value & 0x7F;
        inCgram_ = false;
    } else if (value & 0x40) {  // set CGRAM address
        address_ = value & 0x3F;
        inCgram_ = true;
    } else if (value & 0x20) {  // function set
        eightBit_ = value & 0x10;
        twoLines_ = value & 0x08;
        bigFont_ = value & 0x04;
        lowNext_ = false;
    } else if (value & 0x10) {  // cursor or display shift
        const bool right = value & 0x04;
        if (value & 0x08)
            shift_ = (shift_ + (right ? 79 : 1)) % 80;
        else
            step(right);
    } else if (value & 0x08) {  // display on/off control
        displayOn_ = value & 0x04;
        cursorOn_ = value & 0x02;
        blinkOn_ = value & 0x01;
    } else if (value & 0x04) {  // entry mode set
        increment_ = value & 0x02;
        shiftOnWrite_ = value & 0x01;
    } else if (value & 0x02) {  // return home
        address_ = 0;
        inCgram_ = false;
        shift_ = 0;
        time = kClearCycles;
    } else if (value & 0x01) {  // clear display
        ddram_.fill(0x20);
        address_ = 0;
        inCgram_ = false;
        shift_ = 0;
        increment_ = true;
        time = kClearCycles;
    }
    // 00h is no instruction: it takes no time either.
    if (value != 0) busyUntil_ = cycle + time;
}

void Hd44780::step(bool forward) {
    if (inCgram_) {
        address_ = uint8_t((address_ + (forward ? 1 : 63)) & 63);
        return;
    }
    const uint8_t a = address_;
    if (twoLines_) {
        if (forward)
            address_ = a == 0x27 ? 0x40 : a == 0x67 ? 0x00 : uint8_t((a + 1) & 0x7F);
        else
            address_ = a == 0x00 ? 0x67 : a == 0x40 ? 0x27 : uint8_t((a - 1) & 0x7F);
    } else {
        if (forward)
            address_ = a == 0x4F ? 0x00 : uint8_t((a + 1) & 0x7F);
        else
            address_ = a == 0x00 ? 0x4F : uint8_t((a - 1) & 0x7F);
    }
}

int Hd44780::ddramIndex(uint8_t address) const {
    if (twoLines_) {
        if (address <= 0x27) return address;
        if (address >= 0x40 && address <= 0x67) return 40 + address - 0x40;
        return -1;
    }
    return address <= 0x4F ? address : -1;
}

int Hd44780::shift() const {
    return shift_ % lineLength();
}

uint8_t Hd44780::ddram(uint8_t address) const {
    const int index = ddramIndex(address);
    return index < 0 ? 0x20 : ddram_[size_t(index)];
}

uint8_t Hd44780::visibleCode(int row, int column) const {
    const int length = lineLength();
    if (!twoLines_ && row > 0) return 0x20;
    const int position = (column + shift()) % length;
    return ddram_[size_t(row * 40 + position)];
}

std::string Hd44780::visibleText(int row) const {
    if (!displayOn_) return std::string(kColumns, ' ');
    std::string text;
    for (int column = 0; column < kColumns; ++column)
        text += lcdCharacter(visibleCode(row, column));
    return text;
}

std::optional<LcdCell> Hd44780::cursorCell() const {
    if (inCgram_) return std::nullopt;
    const int index = ddramIndex(address_);
    if (index < 0) return std::nullopt;
    const int row = twoLines_ ? index / 40 : 0;
    const int position = twoLines_ ? index % 40 : index;
    const int column = (position - shift() + lineLength()) % lineLength();
    if (column >= kColumns) return std::nullopt;
    return LcdCell{row, column};
}

std::string lcdCharacter(uint8_t code) {
    if (code < 0x10) {
        static const char* const kCustom[8] = {"⓪", "①", "②", "③", "④", "⑤", "⑥", "⑦"};
        return kCustom[code & 7];
    }
    if (code >= 0x20 && code < 0x7E) {
        if (code == 0x5C) return "¥";
        return std::string(1, char(code));
    }
    if (code == 0x7E) return "→";
    if (code == 0x7F) return "←";
    if (code == 0xA0) return " ";
    if (code == 0xDF) return "°";
    if (code >= 0xA1 && code < 0xDF) {
        // JIS X 0201 katakana, U+FF61 onwards: three bytes EF BD/BE xx.
        const unsigned u = 0xFF61 + (code - 0xA1);
        std::string s;
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
        return s;
    }
    switch (code) {
        case 0xE0:
            return "α";
        case 0xE1:
            return "ä";
        case 0xE2:
            return "β";
        case 0xE3:
            return "ε";
        case 0xE4:
            return "μ";
        case 0xE5:
            return "σ";
        case 0xE6:
            return "ρ";
        case 0xE8:
            return "√";
        case 0xEE:
            return "ñ";
        case 0xEF:
            return "ö";
        case 0xF2:
            return "θ";
        case 0xF3:
            return "∞";
        case 0xF4:
            return "Ω";
        case 0xF5:
            return "ü";
        case 0xF6:
            return "Σ";
        case 0xF7:
            return "π";
        case 0xFA:
            return "千";
        case 0xFB:
            return "万";
        case 0xFC:
            return "円";
        case 0xFD:
            return "÷";
        case 0xFF:
            return "█";
        default:
            return "▒";
    }
}

}  // namespace ktx::board
