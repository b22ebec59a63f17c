// x87 control word set-up for every thread that evaluates models.
#pragma once

namespace fpu {
// 53-bit precision, round to nearest, all exceptions masked (0x027F).
void set_control_word();
}
