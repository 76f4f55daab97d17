// The pictures of the splash and About windows, drawn by the program.
#pragma once

#include <QImage>

namespace ktx::app {

// The splash picture: 106 x 96, 256 colours: the kit's board seen from above.
QImage splashPicture();

// The About picture: 106 x 77, true colour: the kit's 8051 chip.
QImage aboutPicture();

}  // namespace ktx::app
