// A label that reports clicks, like the window designer's label.
#pragma once

#include <QLabel>

namespace ktx::controls {

class VclLabel : public QLabel {
    Q_OBJECT
public:
    // An empty label.
    explicit VclLabel(QWidget* parent = nullptr);
    // A label with a text.
    VclLabel(const QString& text, QWidget* parent = nullptr);

    // True when something listens to clicked() (the click handler is set).
    bool hasClickHandler() const;

signals:
    // The label was clicked with the left mouse button.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

}  // namespace ktx::controls
