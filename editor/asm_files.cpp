#include "editor/asm_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cctype>
#include <string>
#include <string_view>

#include "fileio/text_encoding.h"

namespace ktx::editor {

QString withExtension(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash) return path.left(dot) + extension;
    return path + extension;
}

QStringList caselessMatches(const QString& path) {
    const QFileInfo info(path);
    QStringList out;
    if (info.isFile()) out.append(path);
    const QDir dir = info.dir();
    const QString wanted = info.fileName();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != wanted && name.compare(wanted, Qt::CaseInsensitive) == 0)
            out.append(dir.filePath(name));
    }
    return out;
}

QString findCaseless(const QString& path) {
    const QStringList all = caselessMatches(path);
    return all.isEmpty() ? QString() : all.front();
}

namespace {
// The files named `path` whatever the case, `keep` left out.
QStringList matchesBut(const QString& path, const QString& keep) {
    QStringList files = caselessMatches(path);
    if (!keep.isEmpty()) {
        const QFileInfo kept(keep);
        files.removeIf([&](const QString& file) { return QFileInfo(file) == kept; });
    }
    return files;
}
}  // namespace

void removeCaseless(const QString& path, const QString& keep) {
    for (const QString& file : matchesBut(path, keep)) QFile::remove(file);
}

void backUpAndRemove(const QString& output, const QString& backup, const QString& source) {
    const QStringList outputs = matchesBut(output, source);
    if (outputs.isEmpty()) return;
    if (findCaseless(backup).isEmpty()) QFile::rename(outputs.front(), backup);
    for (const QString& file : outputs) QFile::remove(file);
}

QStringList listingExtract(const QStringList& listingLines) {
    QStringList extract;
    for (const QString& line : listingLines) {
        if (line.isEmpty()) continue;
        if (extract.isEmpty()) {
            if (line.contains(kBannerMarker)) extract.append(line);
            continue;
        }
        if (line.contains(kRamMarker) || line.contains(kAccMarker)) break;
        if (line.contains(u'\f')) continue;
        extract.append(line);
    }
    return extract;
}

bool isCleanAssembly(const QStringList& extract) {
    return extract.join(u'\n').contains(kCleanMarker);
}

QStringList nonEmptyLines(const QString& text) {
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(kLineEnd);
    lines.removeAll(QString());
    return lines;
}

QString decodeListing(const QByteArray& bytes) {
    const std::string text =
        fileio::mixedAsUtf8(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<int> sourceLineOf(const QString& listingLine) {
    // The file part ("of x.inc", "de x.inc") names a file other than the source.
    static const QRegularExpression kError(
        QStringLiteral("^\\*\\*\\* (?:ERRO|ERROR|AVISO|WARNING) (?:linha|line) (\\d+)( [^:]*)?:"));
    const QRegularExpressionMatch m = kError.match(listingLine);
    if (!m.hasMatch() || !m.captured(2).isEmpty()) return std::nullopt;
    bool ok = false;
    const int line = m.captured(1).toInt(&ok);
    if (!ok || line < 1) return std::nullopt;
    return line;
}

std::optional<uint16_t> hexStartAddress(const QString& firstLine) {
    if (firstLine.size() < 7) return std::nullopt;
    const QString digits = firstLine.mid(3, 4);
    for (QChar c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    return uint16_t(digits.toUInt(nullptr, 16));
}

}  // namespace ktx::editor
