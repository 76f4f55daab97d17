// Text from files written on other systems, as UTF-8.
//
// Sources for the kit are often written on Windows, in Windows-1252 (Latin-1
// with printable characters in 80h-9Fh: quotes, dashes, the euro sign).
// Whatever shows such text beside the program's own UTF-8 words (the
// assembler's listing, its messages) turns it into UTF-8 first: a line that
// is valid UTF-8 is UTF-8, any other line is Windows-1252. No Qt.
#pragma once

#include <string>
#include <string_view>

namespace ktx::fileio {

// True when `text` is valid UTF-8: no stray continuation byte, no sequence
// cut short, no overlong form, no surrogate, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);

// The character Windows-1252 gives `byte`: Latin-1's below 80h and from A0h
// on, the printable characters of 80h-9Fh, and U+FFFD for the five bytes
// Windows-1252 leaves undefined (81h, 8Dh, 8Fh, 90h, 9Dh).
char32_t windows1252Char(unsigned char byte);

// `text` read as Windows-1252, in UTF-8.
std::string windows1252ToUtf8(std::string_view text);

// A line as UTF-8: itself when it is valid UTF-8, otherwise read as
// Windows-1252 (a line written on Windows).
std::string lineAsUtf8(std::string_view text);

// A text made of UTF-8 words and pieces of a line written on Windows (a
// message that quotes the source), as UTF-8: each valid UTF-8 sequence kept,
// every other byte read as Windows-1252.
std::string mixedAsUtf8(std::string_view text);

}  // namespace ktx::fileio
