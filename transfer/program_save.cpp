#include "transfer/program_save.h"

#include <algorithm>
#include <vector>

#include "isa51/decoder/decoder.h"
#include "isa51/decoder/operand_names.h"
#include "isa51/decoder/saved_source.h"
#include "transfer/hex.h"

namespace ktx::transfer {

namespace {

// Keeps the records of one program window.
class WindowRecords : public link::BlockSink {
public:
    void progLine(int, const decoder::InstructionRecord& record) override {
        records.push_back(record);
    }
    std::vector<decoder::InstructionRecord> records;
};

}  // namespace

link::Outcome readHex(link::KitCommands& kit, uint16_t first, uint16_t last, std::string& text,
                      const Progress& progress) {
    const size_t total = first <= last ? size_t(last - first) + 1 : 0;
    std::vector<uint8_t> bytes;
    std::function<void(size_t)> each;
    if (progress) each = [&](size_t received) { progress(received, total); };
    const link::Outcome got = kit.readRange(first, last, bytes, each);
    if (got != link::Outcome::Ok) return got;
    text = hex::writeProgram(first, bytes);
    return got;
}

link::Outcome readSource(link::KitCommands& kit, uint16_t first, uint16_t last, std::string& text,
                         const Progress& progress,
                         std::shared_ptr<const debuginfo::ListingInfo> listing) {
    const size_t total = first <= last ? size_t(last - first) + 1 : 0;
    std::vector<decoder::InstructionRecord> records;
    // Wider than 16 bits: the address may step past FFFFh.
    uint32_t a = first;
    while (a <= last) {
        WindowRecords window;
        const link::Outcome got = kit.readProg(static_cast<uint16_t>(a), window);
        if (got != link::Outcome::Ok) return got;
        const uint32_t before = a;
        for (const decoder::InstructionRecord& record : window.records) {
            if (record.address > last || a >= 0x10000) continue;
            a += static_cast<uint32_t>(std::max(record.length, 0));
            records.push_back(record);
        }
        if (a == before) return link::Outcome::BadReply;  // the kit brings us no further
        if (progress) progress(std::min<size_t>(a - first, total), total);
    }
    const decoder::OperandNames names(std::move(listing));
    text = decoder::savedSource(first, records, names.listing() ? &names : nullptr);
    return link::Outcome::Ok;
}

}  // namespace ktx::transfer
