#include "controls/vcl_style.h"

#include <QPalette>
#include <QWidget>
#include <cstring>

namespace ktx::controls {

QString vclFontFamily(const char* family) {
    struct Mapping {
        const char* design;
        const char* installed;
    };
    static constexpr Mapping kMap[] = {
        {"Courier New", "Liberation Mono"}, {"MS Sans Serif", "Liberation Sans"},
        {"Arial", "Liberation Sans"},       {"Times New Roman", "Liberation Serif"},
        {"MS Serif", "Liberation Serif"},
    };
    for (const Mapping& m : kMap) {
        if (std::strcmp(m.design, family) == 0) return QString::fromLatin1(m.installed);
    }
    return QString::fromUtf8(family);
}

QFont vclFont(const char* family, int height, bool bold) {
    QFont f(vclFontFamily(family));
    f.setPixelSize(height < 0 ? -height : height);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    if (std::strcmp(family, "Courier New") == 0) f.setStyleHint(QFont::TypeWriter);
    return f;
}

QString webdingsGlyph(QChar c) {
    switch (c.unicode()) {
        case '6':
            return QStringLiteral("\u25BC");  // ▼
        case '3':
            return QStringLiteral("\u25C0");  // ◀
        case '4':
            return QStringLiteral("\u25B6");  // ▶
        default:
            return QString(c);
    }
}

QString vclLineBreaks(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

void setTextColor(QWidget& w, QRgb color) {
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(color));
    p.setColor(QPalette::Text, QColor::fromRgb(color));
    p.setColor(QPalette::ButtonText, QColor::fromRgb(color));
    w.setPalette(p);
}

void setBackgroundColor(QWidget& w, QRgb color) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, QColor::fromRgb(color));
    p.setColor(QPalette::Base, QColor::fromRgb(color));
    p.setColor(QPalette::Button, QColor::fromRgb(color));
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

}  // namespace ktx::controls
