// The look of the windows in one place: the fonts the windows are designed
// with (mapped to the Liberation faces that Debian ships), the colours of the
// window designer's palette, the triangles of the symbol font, and line
// breaks of captions.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace ktx::controls {

// A designer font. `family` is the design name ("Courier New", "MS Sans
// Serif", "Arial", "Times New Roman", "MS Serif"; others pass through);
// a negative `height` is a size in pixels, a positive one a cell height,
// which is taken as the pixel size too.
QFont vclFont(const char* family, int height, bool bold = false);

// The installed face that stands in for a design font family.
QString vclFontFamily(const char* family);

// The character that stands for a glyph of the symbol font "Webdings":
// "6" a triangle pointing down, "3" left, "4" right. Other characters are
// returned unchanged.
QString webdingsGlyph(QChar c);

// A caption written with Windows line breaks ("\r\n") as Qt shows it.
QString vclLineBreaks(const QString& text);

// The designer's named colours.
namespace vcl {
inline constexpr QRgb clBtnFace = 0xFFF0F0F0;       // face of buttons and windows
inline constexpr QRgb clBtnHighlight = 0xFFFFFFFF;  // light edge of 3-D elements
inline constexpr QRgb clBtnShadow = 0xFFA0A0A0;     // dark edge of 3-D elements
inline constexpr QRgb clAppWorkSpace = 0xFFABABAB;  // background of a frame for child windows
inline constexpr QRgb clWindowText = 0xFF000000;    // ordinary text
inline constexpr QRgb clGray = 0xFF808080;
inline constexpr QRgb clMaroon = 0xFF800000;
inline constexpr QRgb clNavy = 0xFF000080;
inline constexpr QRgb clBlack = 0xFF000000;
inline constexpr QRgb clWhite = 0xFFFFFFFF;
inline constexpr QRgb clBlue = 0xFF0000FF;
inline constexpr QRgb clRed = 0xFFFF0000;
inline constexpr QRgb clYellow = 0xFFFFFF00;
}  // namespace vcl

// Sets the text colour of a widget (its foreground and window text roles).
void setTextColor(QWidget& w, QRgb color);
// Sets the background colour of a widget and makes it paint it.
void setBackgroundColor(QWidget& w, QRgb color);

}  // namespace ktx::controls
