// What the editor relies on in the assembler's files: their names beside
// the source, the backups of an earlier assembly, the extract of the
// listing with its verdict, the error lines that lead back to the source,
// and the start address of the HEX file.
//
// The assembler names its outputs after the source, but the case of their
// extensions is its own (a listing "prog.lst", a HEX file "prog.HEX"), so
// every file is looked for whatever the case of its name, as on the system
// the program was first written for.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace ktx::editor {

// ---- Listing markers ----
// The closing banner; the extract starts at the first line holding it.
inline constexpr QStringView kBannerMarker = u"VERSION 1.2h ASSEMBLY COMPLETE, ";
// The closing banner of a clean assembly.
inline constexpr QStringView kCleanMarker = u"VERSION 1.2h ASSEMBLY COMPLETE, 0 ERRORS FOUND";
// The first entry of the symbol table: ends the extract.
inline constexpr QStringView kAccMarker = u"ACC.";
// A form feed followed by this ends the extract (the symbol table's page).
inline constexpr QStringView kRamMarker = u"\fRAM";

// ---- Names ----
// `path` with its file name's extension (from its last '.') replaced by
// `extension`, or with `extension` appended when it has none. The extension
// is used as written: "_LST.BAK" turns prog.asm into prog_LST.BAK.
QString withExtension(const QString& path, const QString& extension);

// Every file of `path`'s directory whose name equals `path`'s ignoring
// case, the exact name first; empty when there is none.
QStringList caselessMatches(const QString& path);

// The file named `path` whatever the case of its name; empty when none.
QString findCaseless(const QString& path);

// Removes every file named `path` whatever the case of its name, except
// the file `keep`.
void removeCaseless(const QString& path, const QString& keep);

// Keeps an earlier assembly's output: when `output` exists, it becomes
// `backup` unless a backup is there already (an existing backup is never
// replaced); then every file named `output` is removed. The file `source`
// is never moved or removed, even when its name is that of an output (a
// source saved as "prog.hex").
void backUpAndRemove(const QString& output, const QString& backup, const QString& source);

// ---- The listing ----
// The extract shown in the result window: from the first line holding the
// banner up to the symbol table, empty lines and lines with a form feed
// left out; empty when no line holds the banner.
QStringList listingExtract(const QStringList& listingLines);

// True when the extract reports a clean assembly.
bool isCleanAssembly(const QStringList& extract);

// The lines of a listing's text (LF, CR LF or CR), the empty ones left out.
QStringList nonEmptyLines(const QString& text);

// A listing's bytes as text. The assembler writes UTF-8; a listing of an
// older one may hold source lines as they were written on Windows beside
// its UTF-8 messages, and messages that quote them: every valid UTF-8
// sequence is read as UTF-8 and every other byte as Windows-1252.
QString decodeListing(const QByteArray& bytes);

// The source line an error or warning line of the listing names
// ("*** ERRO linha 12: ...", "*** ERROR line 12: ..."); nothing for any
// other line, and for a line that names a line of another (included) file.
std::optional<int> sourceLineOf(const QString& listingLine);

// ---- The HEX file ----
// The address field of an Intel HEX file's first line: characters 4 to 7
// (counted from 1), four hexadecimal digits; nothing when they are not.
std::optional<uint16_t> hexStartAddress(const QString& firstLine);

}  // namespace ktx::editor
