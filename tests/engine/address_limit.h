// Death tests that need the heap to refuse large blocks: a limit on the child's address space.
#pragma once

#include <sys/resource.h>

#include <cstdio>

namespace address_limit {

// Limits the address space to the current use (from /proc) plus extra bytes.
inline void limit_address_space(rlim_t extra)
{
    rlimit cur;
    getrlimit(RLIMIT_AS, &cur);
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    rlimit lim;
    lim.rlim_cur = static_cast<rlim_t>(pages) * 4096 + extra;
    lim.rlim_max = cur.rlim_max;
    setrlimit(RLIMIT_AS, &lim);
}

}
