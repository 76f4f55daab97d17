// The help file "KTX-5170.HLP": a UTF-8 text in which every topic starts
// with a line "@@ Title". Lines before the first topic and lines that start
// with "#" are comments. In a topic, blank lines separate paragraphs and
// lines that start with "- " are list items.
#pragma once

#include <QString>
#include <vector>

namespace ktx::platform {

// Name of the help file, looked for beside the program.
inline constexpr const char* kHelpFileName = "KTX-5170.HLP";

// One topic of the help file.
struct HelpTopic {
    QString title;  // the text after "@@ "
    QString body;   // the topic's lines, as written
};

// The topics of a help file's text, in order.
std::vector<HelpTopic> parseHelpFile(const QString& text);

// A topic's body as HTML for the help window (paragraphs and lists).
QString helpTopicHtml(const HelpTopic& topic);

}  // namespace ktx::platform
