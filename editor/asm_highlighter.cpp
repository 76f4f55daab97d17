#include "editor/asm_highlighter.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>

#include "isa51/isa51.h"

namespace ktx::editor {

namespace {

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'?';
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'?';
}

// Words that define the name in front of them without a colon.
bool definesName(const QString& word) {
    static const QSet<QString> kDefining = {
        QStringLiteral("EQU"),   QStringLiteral("SET"),   QStringLiteral("DATA"),
        QStringLiteral("IDATA"), QStringLiteral("XDATA"), QStringLiteral("BIT"),
        QStringLiteral("CODE"),  QStringLiteral("DB"),    QStringLiteral("DW"),
        QStringLiteral("DS"),    QStringLiteral("DBIT")};
    return kDefining.contains(word);
}

}  // namespace

AsmHighlighter::AsmHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    for (int m = 1; m <= int(isa::Mnemonic::XRL); ++m) {
        const std::string_view name = isa::mnemonicName(static_cast<isa::Mnemonic>(m));
        mnemonics_.insert(QString::fromLatin1(name.data(), qsizetype(name.size())));
    }
    mnemonics_.insert(QStringLiteral("CALL"));  // the generic call the assembler sizes
    for (const char* d : {"ORG",  "EQU", "SET",  "DATA",  "IDATA", "XDATA", "BIT",  "CODE", "DB",
                          "DW",   "DS",  "DBIT", "USING", "END",   "CSEG",  "DSEG", "ISEG", "BSEG",
                          "XSEG", "AT",  "HIGH", "LOW",   "MOD",   "SHL",   "SHR",  "AND",  "OR",
                          "XOR",  "NOT", "EQ",   "NE",    "LT",    "LE",    "GT",   "GE"}) {
        directives_.insert(QString::fromLatin1(d));
    }
    for (const char* r :
         {"A", "B", "AB", "C", "DPTR", "PC", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"}) {
        registers_.insert(QString::fromLatin1(r));
    }
}

void AsmHighlighter::setRegisterNames(const QStringList& names) {
    extraRegisters_.clear();
    for (const QString& n : names) extraRegisters_.insert(n.toUpper());
    rehighlight();
}

QTextCharFormat AsmHighlighter::format(Kind kind) const {
    QTextCharFormat f;
    switch (kind) {
        case Kind::Plain:
            break;
        case Kind::Mnemonic:
            f.setForeground(QColor(0x00, 0x00, 0xA0));
            f.setFontWeight(QFont::Bold);
            break;
        case Kind::Directive:
            f.setForeground(QColor(0x80, 0x00, 0x80));
            f.setFontWeight(QFont::Bold);
            break;
        case Kind::Register:
            f.setForeground(QColor(0x00, 0x70, 0x70));
            break;
        case Kind::Number:
            f.setForeground(QColor(0xA0, 0x30, 0x00));
            break;
        case Kind::Comment:
            f.setForeground(QColor(0x30, 0x80, 0x30));
            f.setFontItalic(true);
            break;
        case Kind::String:
            f.setForeground(QColor(0x90, 0x60, 0x00));
            break;
        case Kind::Label:
            f.setForeground(QColor(0x80, 0x00, 0x00));
            f.setFontWeight(QFont::Bold);
            break;
    }
    return f;
}

QList<AsmHighlighter::Kind> AsmHighlighter::classify(const QString& line) const {
    const qsizetype n = line.size();
    QList<Kind> kinds(n, Kind::Plain);
    auto mark = [&](qsizetype from, qsizetype to, Kind k) {
        for (qsizetype i = from; i < to && i < n; ++i) kinds[i] = k;
    };

    qsizetype i = 0;
    // A control ("$MOD51", "$INCLUDE(...)") takes the whole line up to a comment.
    if (n > 0 && line[0] == u'$') {
        qsizetype end = 1;
        while (end < n && isNamePart(line[end])) ++end;
        mark(0, end, Kind::Directive);
        i = end;
    }
    bool firstWord = true;
    while (i < n) {
        const QChar c = line[i];
        if (c == u';') {
            mark(i, n, Kind::Comment);
            break;
        }
        if (c == u'\'' || c == u'"') {
            // A quote written twice stands for itself inside a string.
            qsizetype end = i + 1;
            while (end < n) {
                if (line[end] == c) {
                    if (end + 1 < n && line[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            mark(i, end, Kind::String);
            i = end;
            firstWord = false;
            continue;
        }
        if (c.isDigit() || (c == u'#' && i + 1 < n && line[i + 1].isDigit())) {
            qsizetype end = c == u'#' ? i + 1 : i;
            while (end < n && isNamePart(line[end])) ++end;
            mark(i, end, Kind::Number);
            i = end;
            firstWord = false;
            continue;
        }
        if (c == u'@' && i + 1 < n && isNameStart(line[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && isNamePart(line[end])) ++end;
            if (registers_.contains(line.mid(i + 1, end - i - 1).toUpper())) {
                mark(i, end, Kind::Register);
            }
            i = end;
            firstWord = false;
            continue;
        }
        if (isNameStart(c)) {
            qsizetype end = i;
            while (end < n && isNamePart(line[end])) ++end;
            const QString word = line.mid(i, end - i).toUpper();
            Kind kind = Kind::Plain;
            if (firstWord && end < n && line[end] == u':') {
                kind = Kind::Label;
                ++end;  // the colon goes with it
            } else if (mnemonics_.contains(word)) {
                kind = Kind::Mnemonic;
            } else if (directives_.contains(word)) {
                kind = Kind::Directive;
            } else if (registers_.contains(word) || extraRegisters_.contains(word)) {
                kind = Kind::Register;
            } else if (firstWord && i == 0) {
                // A name in the first column defines it ("TEMPO EQU 10").
                qsizetype next = end;
                while (next < n && line[next].isSpace()) ++next;
                qsizetype nextEnd = next;
                while (nextEnd < n && isNamePart(line[nextEnd])) ++nextEnd;
                if (definesName(line.mid(next, nextEnd - next).toUpper())) kind = Kind::Label;
            }
            mark(i, end, kind);
            i = end;
            firstWord = false;
            continue;
        }
        ++i;
    }
    return kinds;
}

void AsmHighlighter::highlightBlock(const QString& text) {
    const QList<Kind> kinds = classify(text);
    qsizetype start = 0;
    for (qsizetype i = 1; i <= kinds.size(); ++i) {
        if (i == kinds.size() || kinds[i] != kinds[start]) {
            if (kinds[start] != Kind::Plain)
                setFormat(int(start), int(i - start), format(kinds[start]));
            start = i;
        }
    }
}

QStringList mod51Names(const QString& mod51Path) {
    QFile file(mod51Path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression kDefinition(
        QStringLiteral("^\\s*([A-Za-z_?][A-Za-z0-9_?]*)\\s+(?:DATA|BIT|CODE|EQU|XDATA|IDATA)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine());
        const QRegularExpressionMatch m = kDefinition.match(line);
        if (m.hasMatch()) names.append(m.captured(1).toUpper());
    }
    return names;
}

}  // namespace ktx::editor
