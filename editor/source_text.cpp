#include "editor/source_text.h"

#include <QFile>
#include <QStringDecoder>

#include "fileio/safe_file.h"

namespace ktx::editor {

DecodedText decodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return {std::move(text), TextEncoding::Utf8};
    return {QString::fromLatin1(bytes), TextEncoding::Latin1};
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Latin1) {
        const bool fits =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits) return text.toLatin1();
    }
    return text.toUtf8();
}

QString toEditorLines(const QString& fileText) {
    QString text = fileText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString toFileLines(const QString& editorText) {
    QString text = editorText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

std::optional<QByteArray> readWholeFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    const fileio::WriteError e = fileio::writeFile(QFile::encodeName(path).toStdString(),
                                                   std::string_view(bytes.data(), bytes.size()));
    if (!e) return true;
    if (error) *error = QString::fromLocal8Bit(e.reason);
    return false;
}

}  // namespace ktx::editor
