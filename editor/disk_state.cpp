#include "editor/disk_state.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "editor/source_text.h"

namespace ktx::editor {

DiskState DiskState::stat(const QString& path) {
    DiskState s;
    const QFileInfo info(path);
    s.exists = info.isFile();
    if (s.exists) {
        s.modified = info.lastModified();
        s.size = info.size();
    }
    return s;
}

DiskState DiskState::read(const QString& path) {
    // The time first: a change made while the bytes are read then shows as
    // a newer time at the next look.
    DiskState s = stat(path);
    if (!s.exists) return s;
    if (const std::optional<QByteArray> bytes = readWholeFile(path, nullptr))
        s.hash = hashOf(*bytes);
    return s;
}

QByteArray DiskState::hashOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool DiskState::sameStamp(const DiskState& other) const {
    if (exists != other.exists) return false;
    return !exists || (modified == other.modified && size == other.size);
}

DiskChange compareWithDisk(const QString& path, DiskState& recorded, DiskState* now) {
    DiskState disk = DiskState::stat(path);
    DiskChange change = DiskChange::None;
    if (!disk.exists) {
        change = recorded.exists ? DiskChange::Deleted : DiskChange::None;
    } else if (!recorded.sameStamp(disk)) {
        disk = DiskState::read(path);
        if (!disk.hash.isEmpty() && disk.hash == recorded.hash) {
            recorded.modified = disk.modified;
            recorded.size = disk.size;
        } else {
            change = DiskChange::Changed;
        }
    }
    if (now) *now = disk;
    return change;
}

}  // namespace ktx::editor
