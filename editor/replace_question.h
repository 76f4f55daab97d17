// The question before a save replaces a file that the save dialog did not
// name: the dialog confirmed the name the user typed, and a file that only
// an extension added afterwards names has not been asked about.
#pragma once

#include <QString>

namespace ktx::platform {
class Platform;
}

namespace ktx::editor {

// Asks whether the existing file `path` may be replaced ("Sim" or "Não",
// Escape for "Não"); true when the user said yes.
bool confirmReplace(platform::Platform& platform, const QString& path);

// Whether replacing `written` needs the question: it exists, and it is not
// the file the dialog was asked about (`chosen`) nor one that the text being
// saved already belongs to (`own`, empty when none).
bool needsReplaceQuestion(const QString& written, const QString& chosen, const QString& own = {});

}  // namespace ktx::editor
