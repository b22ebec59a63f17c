// x87 control word set-up for every thread that evaluates models.
#include "fpu.h"

namespace testsupport {
void set_fpu_control_word()
{
    unsigned short cw = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
}
