// Executable blocks of generated code: mapped writable, filled and fixed up, then made executable.
#include "codegen.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "engine/xerr.h"

// Copies code and its constant pool into one fresh mapping, the pool directly behind the code, and
// turns the pool offsets in the code into absolute addresses. The pages are writable during this
// work and executable afterwards, not both at once; the destructor unmaps them.
machine_code::machine_code(const std::vector<uint8_t>& code, const std::vector<uint64_t>& pool,
                           const std::vector<int>& fixups)
    : block(nullptr), bytes(code.size() + 8 * pool.size()), code_bytes(code.size()), mapped(0)
{
    // A fixup covers four bytes: in 10 bytes of code the last valid position is 6.
    for (int f : fixups)
        if (f < 0 || static_cast<size_t>(f) + 4 > code.size())
            throw xerr("internal code generator error");
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: 5000 bytes with 4096-byte pages map 8192.
    mapped = (bytes + page - 1) / page * page;
    if (mapped == 0)
        mapped = page;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw xerr("code generator out of memory");
    block = static_cast<uint8_t*>(p);
    if (!code.empty())
        std::memcpy(block, code.data(), code.size());
    if (!pool.empty())
        std::memcpy(block + code.size(), pool.data(), 8 * pool.size());
    uint32_t pool_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block + code.size()));
    for (int f : fixups) {
        uint32_t word;
        // The word may be unaligned, hence memcpy both ways.
        std::memcpy(&word, block + f, 4);
        word += pool_address;
        std::memcpy(block + f, &word, 4);
    }
    if (mprotect(block, mapped, PROT_READ | PROT_EXEC) != 0) {
        munmap(block, mapped);
        throw xerr("code generator out of memory");
    }
}

machine_code::~machine_code()
{
    munmap(block, mapped);
}
