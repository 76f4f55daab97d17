#include "app/sobre.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "app/pictures.h"
#include "controls/vcl_style.h"

namespace ktx::app {

TSobre::TSobre(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Sobre"));
    setWindowTitle(QStringLiteral("Sobre o KTX-5170"));
    setFont(controls::vclFont("MS Sans Serif", -11));
    controls::setBackgroundColor(*this, controls::vcl::clBtnFace);
    // An outer size of 303 x 137 leaves about 295 x 110 inside the frame.
    resize(295, 110);
    move(372, 321);

    // The frame shows the top-left 89 x 73 of the picture, not stretched.
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 89, 73);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap::fromImage(aboutPicture()));

    Label2 = new QLabel(QStringLiteral("KTX-5170"), this);
    Label2->setFont(controls::vclFont("MS Sans Serif", -13));
    Label2->move(104, 16);
    Label2->adjustSize();

    Label1 = new QLabel(QString::fromUtf8(kMakerLine), this);
    Label1->move(104, 40);
    Label1->adjustSize();

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(200, 72, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace ktx::app
