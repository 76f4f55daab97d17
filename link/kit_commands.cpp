#include "link/kit_commands.h"

#include <stdexcept>

namespace ktx::link {

namespace {
constexpr Outcome lost() {
    return Outcome::LinkLost;
}
}  // namespace

KitCommands::KitCommands(Link& link) : link_(link) {}

// ---- Blocks ----

bool KitCommands::regImage(RegImage& image, BlockSink& sink) {
    for (uint8_t& b : image.bytes)
        if (!receive(b)) return false;
    sink.registers(image);
    return true;
}

bool KitCommands::intWindow(uint8_t row, BlockSink& sink) {
    uint8_t address = static_cast<uint8_t>(row * 8);  // wraps at 256
    for (int r = 0; r < kIntRows; ++r, address += 8) {
        if (!send(address)) return false;
        sink.intRow(r, address);
        for (int c = 0; c < 8; ++c) {
            uint8_t v;
            if (!receive(v)) return false;
            sink.intCell(r, c, v);
        }
    }
    return true;
}

bool KitCommands::extWindow(uint16_t row, BlockSink& sink) {
    uint16_t address = static_cast<uint16_t>(row * 8);  // wraps at 65536
    for (int r = 0; r < kExtRows; ++r, address += 8) {
        if (!link_.SendWordData(address)) return false;
        sink.extRow(r, address);
        for (int c = 0; c < 8; ++c) {
            uint8_t v;
            if (!receive(v)) return false;
            sink.extCell(r, c, v);
        }
    }
    return true;
}

std::optional<decoder::InstructionRecord> KitCommands::record() {
    return decoder::readInstructionRecord([this](uint8_t& b) { return receive(b); });
}

bool KitCommands::progWindow(uint16_t address, BlockSink& sink) {
    if (!link_.SendWordData(address)) return false;
    for (int line = 0; line < kProgLines; ++line) {
        const auto rec = record();
        if (!rec) return false;
        sink.progLine(line, *rec);
    }
    sink.progDone(address);
    return true;
}

Outcome KitCommands::close() {
    if (link_.End_Command()) return Outcome::Ok;
    return link_.port().isOpen() ? Outcome::BadReply : lost();
}

// ---- Exchanges ----

Outcome KitCommands::getData(uint16_t loadStart, BlockSink& sink) {
    uint8_t echo;
    if (!command(Cmd_Get_Data) || !receive(echo)) return lost();
    if (echo != Cmd_Get_Data) return Outcome::BadReply;
    uint32_t status;
    link_.port().modemStatus(status);  // read as the kit's firmware expects; not used
    RegImage image;
    if (!progWindow(loadStart, sink) || !extWindow(0, sink) || !intWindow(0, sink) ||
        !regImage(image, sink))
        return lost();
    return Outcome::Ok;
}

Outcome KitCommands::readRamInt(uint8_t row, BlockSink& sink, const CellWrite* write,
                                uint8_t* stored) {
    if (!command(Cmd_Read_RamInt) || !link_.takeAck() || !intWindow(row, sink)) return lost();
    if (write) {
        uint8_t v;
        if (!command(Sub_Edit) || !link_.takeAck() || !send(static_cast<uint8_t>(write->address)) ||
            !send(write->mark) || !link_.takeAck() || !send(write->value) || !receive(v))
            return lost();
        if (stored) *stored = v;
        sink.cellWritten(write->address, v);
    }
    return close();
}

Outcome KitCommands::readStack(uint8_t first, std::array<uint8_t, 5>& bytes) {
    if (!command(Cmd_Read_RamInt) || !link_.takeAck()) return lost();
    for (int r = 0; r < kIntRows; ++r) {
        if (!send(first)) return lost();
        for (int c = 0; c < 8; ++c) {
            uint8_t v;
            if (!receive(v)) return lost();
            if (c < 5) bytes[c] = v;
        }
    }
    return close();
}

Outcome KitCommands::readRamExt(uint16_t row, BlockSink& sink, const CellWrite* write,
                                uint8_t* stored, std::optional<uint16_t> progAt) {
    if (!command(Cmd_Read_RamExt) || !link_.takeAck() || !extWindow(row, sink)) return lost();
    if (write) {
        uint8_t v;
        if (!command(Sub_Edit) || !link_.takeAck() || !link_.SendWordData(write->address) ||
            !send(write->mark) || !link_.takeAck() || !send(write->value) || !receive(v))
            return lost();
        if (stored) *stored = v;
        sink.cellWritten(write->address, v);
        if (progAt) {
            if (!command(Sub_No_Prog) || !progWindow(*progAt, sink)) return lost();
        } else if (!command(Sub_Prog_Skip)) {
            return lost();
        }
    }
    return close();
}

Outcome KitCommands::writeRegEsp(uint8_t code, uint8_t value, BlockSink& sink, uint8_t* stored,
                                 uint16_t newPc) {
    RegImage image;
    uint8_t v;
    if (!command(Cmd_Write_RegEsp) || !link_.takeAck() || !regImage(image, sink) || !send(code) ||
        !send(code) || !send(value) || !receive(v))
        return lost();
    if (stored) *stored = v;
    sink.registerWritten(code, v);
    if (code == kCodePcLow) {
        if (!command(Sub_Prog_At_PC) || !progWindow(newPc, sink)) return lost();
    } else if (code == kCodePsw) {
        for (int i = 0; i < 5; ++i) {
            uint8_t unused;
            if (!receive(unused)) return lost();
        }
    }
    return close();
}

Outcome KitCommands::changeBit(uint8_t bitAddress, std::optional<bool> write, uint8_t intRow,
                               BlockSink& sink, uint8_t* present) {
    uint8_t v;
    if (!command(Cmd_Change_Bit) || !link_.takeAck() || !send(bitAddress) || !receive(v))
        return lost();
    if (present) *present = v;
    if (v > 1) {
        // No byte the program could send now is known to bring the kit back
        // into step: the link goes down, as after a wrong acknowledgement.
        link_.ReestablishCom();
        return lost();
    }
    sink.bitRead(bitAddress, v);
    if (!write) {
        if (!command(Sub_Close)) return lost();
    } else if (!command(Sub_Bit_Write) || !send(*write ? 1 : 0)) {
        return lost();
    }
    RegImage image;
    if (!intWindow(intRow, sink) || !regImage(image, sink)) return lost();
    return Outcome::Ok;
}

Outcome KitCommands::fill(bool external, uint16_t first, uint16_t last, uint8_t value, uint16_t row,
                          BlockSink& sink) {
    if (!command(external ? Cmd_Fill_RamExt : Cmd_Fill_RamInt) || !link_.takeAck() ||
        !link_.SendWordData(first) || !link_.SendWordData(last) || !send(value) || !link_.takeAck())
        return lost();
    const bool ok = external ? extWindow(row, sink) : intWindow(static_cast<uint8_t>(row), sink);
    return ok ? Outcome::Ok : lost();
}

Outcome KitCommands::readProg(uint16_t address, BlockSink& sink) {
    if (!command(Cmd_Read_Prog) || !link_.takeAck() || !progWindow(address, sink)) return lost();
    return close();
}

Outcome KitCommands::startRunToBreakPoint(uint16_t breakpoint) {
    if (!command(Cmd_Run_To_BreakPoint) || !link_.takeAck() || !link_.SendWordData(breakpoint))
        return lost();
    return Outcome::Ok;
}

Outcome KitCommands::finishRunToBreakPoint(uint16_t breakpoint, uint16_t extRow, uint8_t intRow,
                                           BlockSink& sink) {
    RegImage image;
    if (!progWindow(breakpoint, sink) || !extWindow(extRow, sink) || !intWindow(intRow, sink) ||
        !regImage(image, sink))
        return lost();
    return Outcome::Ok;
}

Outcome KitCommands::loadCommand() {
    if (!command(Cmd_Load_Prog) || !link_.takeAck()) return lost();
    return Outcome::Ok;
}

Outcome KitCommands::loadRecord(uint16_t address, std::span<const uint8_t> data) {
    // The count is one byte on the wire: a longer record would lie about itself.
    if (data.size() > 255) throw std::invalid_argument("a load record holds at most 255 bytes");
    if (!command(Cmd_Load_Prog) || !send(static_cast<uint8_t>(data.size()))) return lost();
    if (data.empty()) return Outcome::Ok;
    if (!send(static_cast<uint8_t>(address >> 8)) || !send(static_cast<uint8_t>(address)))
        return lost();
    for (uint8_t b : data)
        if (!send(b)) return lost();
    return Outcome::Ok;
}

Outcome KitCommands::readRange(uint16_t first, uint16_t last, std::vector<uint8_t>& bytes,
                               const std::function<void(size_t received)>& progress) {
    if (!command(Cmd_Read_Range) || !link_.takeAck() || !link_.SendWordData(first) ||
        !link_.SendWordData(last))
        return lost();
    bytes.clear();
    if (last >= first) bytes.reserve(last - first + 1u);
    for (uint32_t a = first; a <= last; ++a) {
        uint8_t v;
        if (!receive(v)) return lost();
        bytes.push_back(v);
        if (progress) progress(bytes.size());
    }
    return link_.takeAck() ? Outcome::Ok : lost();
}

Outcome KitCommands::startRun() {
    if (!command(Cmd_Run) || !link_.takeAck()) return lost();
    link_.requestWithoutReception();
    return Outcome::Ok;
}

Outcome KitCommands::finishRun(uint8_t intRow, uint16_t extRow, uint16_t progAddress,
                               BlockSink& sink) {
    RegImage image;
    if (!intWindow(intRow, sink) || !extWindow(extRow, sink) || !regImage(image, sink) ||
        !progWindow(progAddress, sink))
        return lost();
    return Outcome::Ok;
}

Outcome KitCommands::stepBegin(RegImage& image, BlockSink& sink) {
    if (!command(Cmd_Step) || !link_.takeAck() || !regImage(image, sink)) return lost();
    return Outcome::Ok;
}

Outcome KitCommands::stepProgram(std::optional<uint16_t> at, BlockSink& sink) {
    if (at) {
        if (!command(Sub_Edit) || !progWindow(*at, sink)) return lost();
    } else if (!command(Sub_No_Prog)) {
        return lost();
    }
    return Outcome::Ok;
}

Outcome KitCommands::stepEnd(uint16_t extRow, uint8_t intRow, BlockSink& sink) {
    uint8_t check;
    if (!extWindow(extRow, sink) || !intWindow(intRow, sink) || !command(Sub_Close) ||
        !receive(check))
        return lost();
    return check == Reply_Closed ? Outcome::Ok : Outcome::BadReply;
}

Outcome KitCommands::chainStep(RegImage& image, uint8_t& pcLength, uint8_t* pcOpcode) {
    BlockSink none;
    if (!command(Cmd_Step) || !link_.takeAck()) return lost();
    for (uint8_t& b : image.bytes)
        if (!receive(b)) return lost();
    if (!command(Sub_Edit) || !link_.SendWordData(image.pc())) return lost();
    for (int line = 0; line < kProgLines; ++line) {
        const auto rec = record();
        if (!rec) return lost();
        if (line == 0) {
            pcLength = static_cast<uint8_t>(rec->length);
            if (pcOpcode) *pcOpcode = rec->length > 0 ? rec->bytes[0] : 0;
        }
    }
    for (int r = 0; r < kExtRows; ++r) {
        if (!link_.SendWordData(0)) return lost();
        for (int c = 0; c < 8; ++c) {
            uint8_t v;
            if (!receive(v)) return lost();
        }
    }
    for (int r = 0; r < kIntRows; ++r) {
        if (!send(0)) return lost();
        for (int c = 0; c < 8; ++c) {
            uint8_t v;
            if (!receive(v)) return lost();
        }
    }
    return Outcome::Ok;
}

}  // namespace ktx::link
