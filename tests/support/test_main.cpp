// Main of every test executable: the model thread's floating-point set-up, then GoogleTest.
#include <gmock/gmock.h>
#include "engine/fpu.h"

int main(int argc, char** argv)
{
    fpu::set_control_word();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
