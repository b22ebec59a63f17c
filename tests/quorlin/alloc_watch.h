// The largest single allocation made anywhere in the process (the loaded server included)
// while a watch is on.
#pragma once

#include <cstddef>

namespace qtest {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    size_t Largest() const;
};

}  // namespace qtest
