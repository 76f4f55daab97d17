// Source files as the editor reads and writes them.
//
// A file is read whole and written whole. Its bytes are taken as UTF-8 when
// they are valid UTF-8 and otherwise as Latin-1 (files written on the kit's
// original systems), and a save writes the text back in the encoding it was
// read in, so that opening and saving a file changes no byte the user did
// not change. The editor holds lines separated by '\n'; a file gets them
// separated by CR LF, with nothing added at the end.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ktx::editor {

// How a file's bytes stand for its text.
enum class TextEncoding { Utf8, Latin1 };

// A file's text and the encoding it was found in.
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// `bytes` as text: UTF-8 when valid, Latin-1 otherwise.
DecodedText decodeText(const QByteArray& bytes);

// `text` in `encoding`; a text that Latin-1 cannot hold is written as UTF-8
// rather than lose a character.
QByteArray encodeText(const QString& text, TextEncoding encoding);

// A file's text with its line ends (CR LF, LF or CR) as the editor's '\n'.
QString toEditorLines(const QString& fileText);

// The editor's text as a file holds it: lines separated by CR LF.
QString toFileLines(const QString& editorText);

// Reads the whole file; nothing when it cannot be opened or read, with the
// reason in `error`.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error);

// Writes the whole file beside the old one and puts it in place only when
// every byte was written: a write that fails leaves any older file whole. A
// link is written through; a read-only file is refused. False with the
// system's reason in `error` when it failed.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace ktx::editor
