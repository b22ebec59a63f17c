// Main of the program's test executables: floating-point set-up, an application object
// (offscreen unless a platform is given), then GoogleTest.
#include <QApplication>
#include <cstdlib>
#include <gmock/gmock.h>

#include "engine/fpu.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fpu::set_control_word();
    QApplication app(argc, argv);
    // Qt may change the control word while it starts.
    fpu::set_control_word();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
