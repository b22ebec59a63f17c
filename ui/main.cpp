// The program's entry point.
#include <QApplication>

#include "ui/shell/velmoraapp.h"
#include "engine/fpu.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName("Ruvane & Kellum");
    QApplication::setApplicationName("Velmora");
    // Qt may change the control word while it starts.
    fpu::set_control_word();
    CVelmoraApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return app.ExitInstance();
    if (!app.IsFinished())
        qapp.exec();
    return app.ExitInstance();
}
