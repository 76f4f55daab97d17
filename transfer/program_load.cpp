#include "transfer/program_load.h"

namespace ktx::transfer {

namespace {

// Walks the records a load of `text` sends, in order, through `send`, which
// sends one record (or only counts it) and returns false when it failed.
template <typename Send>
LoadResult walk(std::string_view text, bool keyboardMode, Send&& send) {
    LoadResult r;
    hex::LineReader lines(text);
    bool ended = false;  // the last record sent was an end record
    bool started = false;
    while (const auto line = lines.next()) {
        // Blank lines that close a file are no records.
        if (hex::isBlankLine(*line) && lines.restIsBlank()) break;
        const hex::ParsedLine parsed = hex::parseLine(*line, lines.lineNumber());
        if (!parsed.record) {
            r.end = LoadEnd::BadLine;
            r.error = parsed.error;
            return r;
        }
        const hex::Record& record = *parsed.record;
        if (!send(record, lines.lineNumber())) {
            r.end = LoadEnd::LinkLost;
            return r;
        }
        if (record.count == 0) {
            ended = true;
            if (keyboardMode) continue;
            return r;
        }
        ended = false;
        if (!started) {
            started = true;
            r.startText = record.addressText;
        }
        ++r.records;
        r.sent.put(record.address, record.data);
    }
    if (!ended) {
        // The kit would stay in its loading mode and take the next command
        // for a record: end the load for it.
        if (!send(hex::Record{}, 0)) {
            r.end = LoadEnd::LinkLost;
            return r;
        }
        r.endRecordAdded = true;
    }
    return r;
}

}  // namespace

LoadResult sendRecords(link::KitCommands& kit, std::string_view text, const LoadOptions& options) {
    size_t total = 0;
    if (options.progress) {
        walk(text, options.keyboardMode, [&total](const hex::Record& record, int) {
            total += record.data.size();
            return true;
        });
    }
    size_t done = 0;
    return walk(text, options.keyboardMode, [&](const hex::Record& record, int) {
        if (kit.loadRecord(record.address, record.data) != link::Outcome::Ok) return false;
        done += record.data.size();
        if (options.progress && !record.data.empty()) options.progress(done, total);
        return true;
    });
}

LoadCheck checkRecords(std::string_view text, bool keyboardMode) {
    LoadCheck check;
    hex::Image placed;
    walk(text, keyboardMode, [&](const hex::Record& record, int line) {
        check.refusal = hex::checkPlacement(placed, record.address, record.data, line);
        if (check.refusal.kind != hex::ErrorKind::None) return false;
        placed.put(record.address, record.data);
        const hex::Error sum = hex::checksumError(record, line);
        if (sum.kind != hex::ErrorKind::None) check.badChecksums.push_back(sum);
        return true;
    });
    return check;
}

std::string loadText(const hex::Image& image) {
    std::string text;
    for (const auto& [first, last] : loadedRanges(image)) {
        const auto bytes = std::span<const uint8_t>(image.memory).subspan(first, last - first + 1u);
        hex::appendDataRecords(text, first, bytes, 32, "\r\n");
    }
    return text + ":00000001FF";
}

std::vector<std::pair<uint16_t, uint16_t>> loadedRanges(const hex::Image& image) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    const size_t size = image.loaded.size();
    for (size_t a = 0; a < size; ++a) {
        if (!image.loaded[a]) continue;
        size_t last = a;
        while (last + 1 < size && image.loaded[last + 1]) ++last;
        out.emplace_back(static_cast<uint16_t>(a), static_cast<uint16_t>(last));
        a = last;
    }
    return out;
}

VerifyResult verify(link::KitCommands& kit, const hex::Image& loaded, const Progress& progress) {
    VerifyResult r;
    const auto ranges = loadedRanges(loaded);
    size_t total = 0;
    for (const auto& [first, last] : ranges) total += size_t(last - first) + 1;
    for (const auto& [first, last] : ranges) {
        std::vector<uint8_t> bytes;
        const size_t before = r.compared;
        std::function<void(size_t)> each;
        if (progress) each = [&](size_t received) { progress(before + received, total); };
        r.outcome = kit.readRange(first, last, bytes, each);
        if (r.outcome != link::Outcome::Ok) return r;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto address = static_cast<uint16_t>(first + i);
            const uint8_t expected = loaded.memory[address];
            if (bytes[i] != expected) {
                ++r.differing;
                if (r.first.size() < kMaxListedMismatches)
                    r.first.push_back({address, expected, bytes[i]});
            }
        }
        r.compared += bytes.size();
    }
    return r;
}

}  // namespace ktx::transfer
