// A panel as the window designer draws it: an optional single border, an
// outer and an inner bevel, a caption centred (or aligned) in what is left,
// and a background colour. Clicking it emits clicked(), which the "Ender."
// headers of the views use.
#pragma once

#include <QWidget>

namespace ktx::controls {

class VclPanel : public QWidget {
    Q_OBJECT
public:
    // Kind of a bevel.
    enum class Bevel { None, Lowered, Raised };

    // A panel with a raised outer bevel of width 1, like the designer's.
    explicit VclPanel(QWidget* parent = nullptr);
    // Same, with a caption.
    VclPanel(const QString& caption, QWidget* parent = nullptr);

    // The caption drawn on the panel.
    QString caption() const { return caption_; }
    // Sets the caption.
    void setCaption(const QString& caption);
    // Where the caption sits (default centred).
    void setCaptionAlignment(Qt::Alignment a);
    // Outer bevel (default raised).
    void setBevelOuter(Bevel b);
    // Inner bevel (default none).
    void setBevelInner(Bevel b);
    // Width of each bevel in pixels (default 1).
    void setBevelWidth(int w);
    // Gap between outer and inner bevel in pixels (default 0).
    void setBorderWidth(int w);
    // Single dark border around everything (default off).
    void setSingleBorder(bool on);
    // Background colour (default the button face).
    void setColor(QRgb color);

    // The area inside borders and bevels, where aligned children go.
    QRect clientRect() const;

signals:
    // The panel was clicked with the left mouse button.
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    Qt::Alignment captionAlignment_ = Qt::AlignCenter;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    bool singleBorder_ = false;
};

}  // namespace ktx::controls
