// Colours for 8051 assembly in ASM51 syntax: mnemonics, directives and
// controls, registers and the special-function register names, numbers,
// comments, strings and labels.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace ktx::editor {

class AsmHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // What a stretch of a source line is.
    enum class Kind { Plain, Mnemonic, Directive, Register, Number, Comment, String, Label };

    // Colours `document`'s text.
    explicit AsmHighlighter(QTextDocument* document);

    // Names shown as registers besides A, B, R0..R7, DPTR, C, AB and PC:
    // the special-function registers and bits that $MOD51 defines.
    void setRegisterNames(const QStringList& names);

    // The kind of every character of `line`, for whoever needs it without
    // a document.
    QList<Kind> classify(const QString& line) const;

    // The format of a kind.
    QTextCharFormat format(Kind kind) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    QSet<QString> mnemonics_;
    QSet<QString> directives_;
    QSet<QString> registers_;
    QSet<QString> extraRegisters_;
};

// The names a mod51 file defines (the first word of each definition line),
// upper-case; empty when the file cannot be read.
QStringList mod51Names(const QString& mod51Path);

}  // namespace ktx::editor
