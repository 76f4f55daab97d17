// What a source file looks like on disk, to notice another program's change.
//
// The editor records the file's state when it reads or saves the file and
// compares it with the disk later (on regaining the focus, on a watcher's
// event, before a save). Time and size decide when they are unchanged; when
// either moved, the content's hash decides, so a file touched or written
// again with the same bytes does not count as changed.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ktx::editor {

// A file's state on disk at one moment.
struct DiskState {
    bool exists = false;  // a file (not a folder) was there
    QDateTime modified;   // its modification time
    qint64 size = -1;     // its size in bytes
    QByteArray hash;      // hash of its bytes; empty when not read

    // The state of `path` now, from its metadata only (no hash).
    static DiskState stat(const QString& path);
    // The state of `path` now with the hash of its bytes (read whole); a
    // file that cannot be read gets no hash.
    static DiskState read(const QString& path);
    // The hash of `bytes`, as `hash` holds it.
    static QByteArray hashOf(const QByteArray& bytes);

    // Same time and size (or both absent): unchanged without reading.
    bool sameStamp(const DiskState& other) const;
};

// How the disk stands against the state recorded when the file was read or saved.
enum class DiskChange {
    None,     // the same file, or the same bytes under a new time
    Changed,  // other bytes
    Deleted,  // no file any more
};

// Compares the file at `path` with `recorded`. When only the time or size
// moved and the bytes are the same, `recorded` takes the new time and size,
// so the next look needs no reading.
DiskChange compareWithDisk(const QString& path, DiskState& recorded, DiskState* now = nullptr);

}  // namespace ktx::editor
