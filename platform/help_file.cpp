#include "platform/help_file.h"

#include <QStringList>

namespace ktx::platform {

std::vector<HelpTopic> parseHelpFile(const QString& text) {
    std::vector<HelpTopic> topics;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QLatin1String("@@"))) {
            topics.push_back({line.mid(2).trimmed(), {}});
            continue;
        }
        if (topics.empty() || line.startsWith(QLatin1Char('#'))) continue;
        QString& body = topics.back().body;
        if (!body.isEmpty()) body += QLatin1Char('\n');
        body += line;
    }
    for (HelpTopic& t : topics) {
        while (t.body.endsWith(QLatin1Char('\n'))) t.body.chop(1);
        while (t.body.startsWith(QLatin1Char('\n'))) t.body.remove(0, 1);
    }
    return topics;
}

QString helpTopicHtml(const HelpTopic& topic) {
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(topic.title.toHtmlEscaped());
    QString paragraph;
    bool inList = false;
    auto flushParagraph = [&] {
        if (!paragraph.isEmpty()) html += QStringLiteral("<p>%1</p>\n").arg(paragraph);
        paragraph.clear();
    };
    auto closeList = [&] {
        if (inList) html += QStringLiteral("</ul>\n");
        inList = false;
    };
    for (const QString& raw : topic.body.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            flushParagraph();
            closeList();
        } else if (line.startsWith(QLatin1String("- "))) {
            flushParagraph();
            if (!inList) html += QStringLiteral("<ul>\n");
            inList = true;
            html += QStringLiteral("<li>%1</li>\n").arg(line.mid(2).toHtmlEscaped());
        } else {
            closeList();
            if (!paragraph.isEmpty()) paragraph += QLatin1Char(' ');
            paragraph += line.toHtmlEscaped();
        }
    }
    flushParagraph();
    closeList();
    return html;
}

}  // namespace ktx::platform
