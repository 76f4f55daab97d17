// The help topics window: the list of topics of the help file on the left,
// the chosen topic on the right. A help file that cannot be read is
// reported in the window itself.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/help_file.h"

class QListWidget;
class QTextBrowser;

namespace ktx::platform {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // An empty help window.
    explicit HelpWindow(QWidget* parent = nullptr);

    // Reads the help file at `path` and shows its first topic; when the file
    // cannot be read, says so in place of the topics. Returns whether it was read.
    bool load(const QString& path, const QString& displayName);
    // Number of topics listed.
    int topicCount() const { return int(topics_.size()); }
    // The text shown for the current topic (or the report of a missing file).
    QString shownText() const;
    // Shows the window in front; the first time, centred on the screen of
    // `over` (the main window), or on the primary screen.
    void showCentredOn(const QWidget* over);

private:
    void showTopic(int index);

    std::vector<HelpTopic> topics_;
    QListWidget* list_;
    QTextBrowser* text_;
    bool placed_ = false;
};

}  // namespace ktx::platform
