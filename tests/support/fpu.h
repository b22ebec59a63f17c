// x87 control word set-up for every thread that evaluates models.
#pragma once

namespace testsupport {
// 53-bit precision, round to nearest, all exceptions masked.
void set_fpu_control_word();
}
