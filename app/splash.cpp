#include "app/splash.h"

#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/pictures.h"
#include "controls/vcl_panel.h"
#include "controls/vcl_style.h"

namespace ktx::app {

using controls::VclPanel;

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(398, 218);
    controls::setBackgroundColor(*this, controls::vcl::clBtnFace);

    auto* panel = new VclPanel(this);
    panel->setGeometry(rect());
    panel->setBevelInner(VclPanel::Bevel::Raised);
    panel->setBevelWidth(2);

    // The picture is stretched into its frame.
    auto* picture = new QLabel(panel);
    picture->setGeometry(43, 19, 312, 141);
    picture->setPixmap(QPixmap::fromImage(splashPicture()));
    picture->setScaledContents(true);

    auto* name = new VclPanel(QStringLiteral("KTX-5170"), panel);
    name->setGeometry(99, 167, 200, 41);
    name->setSingleBorder(true);
    name->setBevelWidth(2);
    name->setBorderWidth(2);
    name->setFont(controls::vclFont("Times New Roman", -24, true));
    controls::setTextColor(*name, controls::vcl::clNavy);

    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TFormSplash::FormHide(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    hide();
}

}  // namespace ktx::app
