// x87 control word set-up for every thread that evaluates models.
#include "engine/fpu.h"

namespace fpu {
void set_control_word()
{
    unsigned short cw = 0x027F;
    __asm__ volatile("fldcw %0" : : "m"(cw));
}
}
