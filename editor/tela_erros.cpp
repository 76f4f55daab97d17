#include "editor/tela_erros.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/platform.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"
#include "editor/asm_files.h"
#include "editor/source_text.h"

namespace ktx::editor {

namespace {

constexpr QStringView kCaption = u"Assemblando";
constexpr QStringView kLabelRestart = u"Assemblando ";
constexpr int kLabelLongest = 16;  // characters of the label before its dots start again
constexpr QStringView kAguardandoInicial = u"Aguardando resultados!";
constexpr QStringView kAguardando = u"Aguardando resultados";
constexpr QStringView kAssemblado = u"Programa Assemblado!";
constexpr QStringView kComErro = u"Programa com ERRO!";
constexpr QStringView kNaoSalvas =
    u"Atenção: o texto do editor tem alterações que não foram salvas.\n"
    u"Foi assemblado o arquivo como estava salvo: salve e assemble de novo.";
constexpr QStringView kNaoTerminou =
    u"O montador %1 ainda não terminou; nenhum resultado foi lido.";
constexpr QStringView kSemListagem =
    u"O montador %1 terminou (código %2) sem gravar a listagem \"%3\".";
constexpr QStringView kParouAnormal =
    u"O montador %1 parou de forma anormal e não gravou a listagem \"%2\".";
constexpr QStringView kNaoLeListagem = u"Não foi possível ler a listagem \"%1\":\n%2";
constexpr QStringView kDica = u"Clique duas vezes numa linha de erro para ir até ela no editor.";

// Error lines in red, warnings in brown, the verdicts in bold.
class ResultColours : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        QTextCharFormat f;
        if (text.startsWith(QLatin1String("*** ERRO"))) {
            f.setForeground(QColor(0xB0, 0x00, 0x00));
        } else if (text.startsWith(QLatin1String("*** AVISO")) ||
                   text.startsWith(QLatin1String("*** WARNING"))) {
            f.setForeground(QColor(0x90, 0x60, 0x00));
        } else if (text == kAssemblado) {
            f.setForeground(QColor(0x00, 0x70, 0x00));
            f.setFontWeight(QFont::Bold);
        } else if (text == kComErro) {
            f.setForeground(QColor(0xB0, 0x00, 0x00));
            f.setFontWeight(QFont::Bold);
        } else {
            return;
        }
        setFormat(0, int(text.size()), f);
    }
};

}  // namespace

// ---- ErrorList ----

ErrorList::ErrorList(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new ResultColours(document());
}

void ErrorList::mouseDoubleClickEvent(QMouseEvent* e) {
    // The whole line is chosen, not the word under the mouse.
    QTextCursor line = cursorForPosition(e->position().toPoint());
    line.movePosition(QTextCursor::StartOfBlock);
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    setTextCursor(line);
    emit lineChosen(line.block().text());
}

void ErrorList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit lineChosen(textCursor().block().text());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- TTela_Erros ----

TTela_Erros::TTela_Erros(platform::Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), platform_(platform) {
    setObjectName(QStringLiteral("Tela_Erros"));
    setWindowTitle(kCaption.toString());
    setGeometry(161, 98, 493, 236);
    setFont(controls::vclFont("MS Sans Serif", -11));

    Panel1 = new controls::VclPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(41);
    Label1 = new QLabel(kCaption.toString(), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(controls::vclFont("MS Sans Serif", -16, true));
    controls::setTextColor(*Label1, controls::vcl::clNavy);
    Label1->setGeometry(16, 8, 400, 25);

    Erros_Show = new ErrorList(this);
    Erros_Show->setObjectName(QStringLiteral("Erros_Show"));
    Erros_Show->setPlainText(kAguardandoInicial.toString());
    Erros_Show->setToolTip(kDica.toString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Erros_Show);

    connect(Erros_Show, &ErrorList::lineChosen, this, [this](const QString& line) {
        if (const std::optional<int> n = sourceLineOf(line)) emit errorLineChosen(*n);
    });
}

TTela_Erros::~TTela_Erros() = default;

void TTela_Erros::advanceLabel() {
    const QString caption = Label1->text();
    Label1->setText(caption.size() >= kLabelLongest ? kLabelRestart.toString()
                                                    : caption + QLatin1Char('.'));
    Label1->repaint();
}

bool TTela_Erros::waitAndRead(Job job) {
    Erros_Show->setPlainText(kAguardando.toString());
    Erros_Show->repaint();
    process_ = std::move(job.process);

    // Each poll sleeps in the system until the assembler ends or a
    // millisecond has passed. The assembler writes its listing under
    // another name and renames it when complete, so once the process has
    // ended the listing is whole, or will never come.
    bool ended = !process_;
    for (int poll = 0; poll < kPolls && !ended; ++poll) {
        ended = process_->waitForEnd(kPollWaitMs);
        if (!ended) advanceLabel();
    }
    const QString listing = findCaseless(job.listing);
    if (!ended) {
        // Still running: keep it (and its files) until the next assembly.
        Erros_Show->appendPlainText(kNaoTerminou.toString().arg(job.assemblerName));
        return false;
    }
    if (listing.isEmpty()) {
        QString why = process_ && !process_->exitedNormally()
                          ? kParouAnormal.toString().arg(job.assemblerName, job.listing)
                          : kSemListagem.toString()
                                .arg(job.assemblerName)
                                .arg(process_ ? process_->exitCode() : 0)
                                .arg(job.listing);
        const QString output = process_ ? process_->errorOutput().trimmed() : QString();
        if (!output.isEmpty()) why += QLatin1Char('\n') + output;
        Erros_Show->appendPlainText(why);
        process_.reset();
        return false;
    }
    process_.reset();
    return readListing(listing, job.unsavedChanges);
}

bool TTela_Erros::readListing(const QString& listing, bool unsavedChanges) {
    Erros_Show->clear();
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(listing, &error);
    if (!bytes) {
        platform_.showMessage(kNaoLeListagem.toString().arg(listing, error));
        return false;
    }
    QStringList lines = listingExtract(nonEmptyLines(decodeListing(*bytes)));
    lines.append(QString());
    lines.append(isCleanAssembly(lines) ? kAssemblado.toString() : kComErro.toString());
    if (unsavedChanges) {
        lines.append(QString());
        lines.append(kNaoSalvas.toString());
    }
    Erros_Show->setPlainText(lines.join(u'\n'));
    return true;
}

}  // namespace ktx::editor
