// The program's entry point.
#include <QApplication>
#include <QLabel>

#include "engine/fpu.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    fpu::set_control_word();
    QLabel label("Velmora");
    label.show();
    return app.exec();
}
