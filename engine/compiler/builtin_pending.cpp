// Built-in calls whose nodes are not part of the engine yet: each reports its name.
#include "bfentry.h"

#include "xerr.h"

namespace {
// Being noreturn, it lets the bodies below end without returning a node.
[[noreturn]] void not_implemented(const builtin* b) { throw xerr(b->name + ": builtin not implemented"); }
}

// The arguments are left unnamed and untouched, so they stay with the caller when the exception
// leaves.
#define VELMORA_PENDING(cls)                                         \
    enode* cls::create(std::vector<eholder>&, int, int) const { not_implemented(this); }

// A class that gains a real create must leave this list, or the function is defined twice;
// builtin_switch, which has one, is absent. The class of qpop and qpops needs one line, as the
// message takes the name from the entry.
VELMORA_PENDING(builtin_1arg)
VELMORA_PENDING(builtin_inline1)
VELMORA_PENDING(builtin_plugin)
VELMORA_PENDING(builtin_qpop)
VELMORA_PENDING(builtin_min)
VELMORA_PENDING(builtin_max)
VELMORA_PENDING(builtin_sum)
VELMORA_PENDING(builtin_mean)
VELMORA_PENDING(builtin_init)
VELMORA_PENDING(builtin_random)
VELMORA_PENDING(builtin_normal)
VELMORA_PENDING(builtin_binomial)
VELMORA_PENDING(builtin_poisson)
VELMORA_PENDING(builtin_delay)
VELMORA_PENDING(builtin_mod)
VELMORA_PENDING(builtin_pi)
VELMORA_PENDING(builtin_pulse)
VELMORA_PENDING(builtin_squarepulse)
VELMORA_PENDING(builtin_step)
VELMORA_PENDING(builtin_stepsize)
VELMORA_PENDING(builtin_conveyor)
VELMORA_PENDING(builtin_oven)
VELMORA_PENDING(builtin_queue)
VELMORA_PENDING(builtin_maxinflow)
VELMORA_PENDING(builtin_outflow)
VELMORA_PENDING(builtin_ostate)
#undef VELMORA_PENDING
