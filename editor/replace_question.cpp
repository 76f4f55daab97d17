#include "editor/replace_question.h"

#include <QFileInfo>

#include "editor/editor_texts.h"
#include "platform/platform.h"

namespace ktx::editor {

namespace t = texts;

bool confirmReplace(platform::Platform& platform, const QString& path) {
    platform::MessageRequest r;
    r.caption = t::kSalvarArquivo.toString();
    r.text = t::kJaExiste.toString().arg(path);
    r.icon = platform::MessageIcon::Question;
    r.buttons = {t::kSim.toString(), t::kNao.toString()};
    r.escapeButton = 1;
    return platform.message(r) == 0;
}

bool needsReplaceQuestion(const QString& written, const QString& chosen, const QString& own) {
    const QFileInfo file(written);
    if (!file.exists() || file == QFileInfo(chosen)) return false;
    return own.isEmpty() || file != QFileInfo(own);
}

}  // namespace ktx::editor
