// Arrays: the layout of an array's header and part records, its element block and the index queries.
//
// Index arithmetic is done on unsigned 32-bit words: the results are those of two's-complement
// 32-bit arithmetic, which the element position and the overflow checks rely on.
#include "arrays.h"

#include <cstdlib>
#include <vector>

#include "compile.h"
#include "engine/fpmath.h"

namespace {

// At this count the byte size of one half, count * 8, is 0x7FFFFFF8 and still fits a signed 32-bit
// word; both halves together stay below 2^32 bytes.
const uint32_t max_elements = 0x0FFFFFFF;

// Reads the wrapped difference as signed: 5 - 8 is 0xFFFFFFFD and gives 3.
uint32_t magnitude(uint32_t difference)
{
    return static_cast<int32_t>(difference) < 0 ? 0u - difference : difference;
}

}

void init_array_header(array_header* h, int32_t parts, int32_t dims)
{
    // Everything is computed into locals first: a failure leaves the header and the element
    // block of the previous layout as they were.
    array_dim dim[3];
    std::vector<part_dim> pd(static_cast<size_t>(parts) * static_cast<size_t>(dims));
    for (int p = 0; p < parts; ++p) {
        const part_dim* src = part_dims(array_part(h, dims, p));
        for (int d = 0; d < dims; ++d)
            pd[static_cast<size_t>(p * dims + d)] = src[d];
    }

    uint32_t base = 0;
    uint32_t stride = 1;
    // Goes from the last dimension, whose elements are adjacent, to the first. For indices 1..3
    // and 2..5 the extents are 3 and 4, the stride grows 1, 4, 12 and base becomes -2 - 4 = -6, so
    // that element (1,2) lands at 1 * 4 + 2 - 6 = 0.
    for (int d = dims - 1; d >= 0; --d) {
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        for (int p = 0; p < parts; ++p) {
            part_dim& x = pd[static_cast<size_t>(p * dims + d)];
            // Step 0 marks a single index; its end word holds nothing usable.
            if (x.step == 0) {
                low = std::min(low, x.start);
                high = std::max(high, x.start);
                continue;
            }
            // A range may run downwards: 5..1 gets lowest index 1, step -1 and, after the
            // adjustment below, end 0.
            if (x.end < x.start) {
                low = std::min(low, x.end);
                high = std::max(high, x.start);
                x.step = -1;
            } else {
                low = std::min(low, x.start);
                high = std::max(high, x.end);
                x.step = 1;
            }
            // The end becomes exclusive, so end - start is the signed number of steps.
            x.end = static_cast<int32_t>(static_cast<uint32_t>(x.end) + static_cast<uint32_t>(x.step));
        }
        // Zero when the extent spans all 32-bit integers.
        const uint32_t extent = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
        // The zero test comes first because it guards the division, which checks stride * extent
        // against the limit without overflowing.
        if (extent == 0 || max_elements / extent < stride)
            throw xerr("too many array elements");
        dim[d].extent = static_cast<int32_t>(extent);
        dim[d].low = low;
        base -= static_cast<uint32_t>(low) * stride;
        stride *= extent;
    }
    const uint32_t count = stride;

    std::vector<part_head> ph(static_cast<size_t>(parts));
    for (int p = 0; p < parts; ++p) {
        uint32_t offset = 0;
        uint32_t n = 1;
        uint32_t inner = 1;
        uint32_t covered = 0;
        for (int d = dims - 1; d >= 0; --d) {
            part_dim& x = pd[static_cast<size_t>(p * dims + d)];
            const uint32_t start = static_cast<uint32_t>(x.start);
            if (x.step != 0) {
                const uint32_t span = static_cast<uint32_t>(x.end) - start;
                // The bytes to add once the inner dimensions have run through: one step here less
                // the distance they already moved. In a 3 by 4 array, a part covering two columns
                // gets 8 for the column and (4 - 2) * 8 = 16 for the row.
                x.stride = static_cast<int32_t>((static_cast<uint32_t>(x.step) * inner - covered) * 8u);
                covered = span * inner;
                n *= magnitude(span);
            }
            offset += (start - static_cast<uint32_t>(dim[d].low)) * inner;
            inner *= static_cast<uint32_t>(dim[d].extent);
        }
        ph[static_cast<size_t>(p)].first = static_cast<int32_t>(offset * 8u);
        ph[static_cast<size_t>(p)].count = static_cast<int32_t>(n);
    }

    // The new block is allocated before the old one goes; both halves start cleared, so
    // that elements that no part defines read 0.
    double* block = static_cast<double*>(std::calloc(count, 16));
    if (!block)
        throw xerr("out of memory for array elements");
    // Nothing below can fail, so the header changes completely or not at all.
    std::free(h->values);
    h->values = block;
    // Both halves are one allocation, released through values alone.
    h->trial = block + count;
    h->size = static_cast<int32_t>(count * 8u);
    h->base = static_cast<int32_t>(base);
    array_dim* hd = array_dims(h);
    for (int d = 0; d < dims; ++d)
        hd[d] = dim[d];
    for (int p = 0; p < parts; ++p) {
        part_head* dst = array_part(h, dims, p);
        *dst = ph[static_cast<size_t>(p)];
        part_dim* dd = part_dims(dst);
        for (int d = 0; d < dims; ++d)
            dd[d] = pd[static_cast<size_t>(p * dims + d)];
    }
}

// With extents 3 and 4 and base -6, index (3,5) gives 3 * 4 + 5 - 6 = 11, the last of 12 elements;
// (1,1) gives -1, which is huge when unsigned and so fails the range check.
uint32_t element_position(const array_header* h, int dims, const int32_t* index)
{
    const array_dim* dim = array_dims(const_cast<array_header*>(h));
    uint32_t pos = static_cast<uint32_t>(index[0]);
    for (int d = 1; d < dims; ++d)
        pos = pos * static_cast<uint32_t>(dim[d].extent) + static_cast<uint32_t>(index[d]);
    return pos + static_cast<uint32_t>(h->base);
}

void layout_array(symbol& s)
{
    auto* h = reinterpret_cast<array_header*>(s.slot());
    const int dims = s.dimensions;
    // Numbers the parts across both loops below: definitions first, then rates. The part records
    // follow this order.
    int p = 0;
    auto store = [&](equation& e) {
        part_dim* pd = part_dims(array_part(h, dims, p++));
        for (int d = 0; d < dims; ++d) {
            const index_range& r = e.ranges[static_cast<size_t>(d)];
            pd[d].start = round_int(r.lower->eval());
            if (r.upper)
                pd[d].end = round_int(r.upper->eval());
            // Only tells a range from a single index; init_array_header sets the direction.
            pd[d].step = r.upper ? 1 : 0;
        }
    };
    for (equation& e : s.definitions)
        store(e);
    if (s.has(SK_RESERVOIR | SK_DIFFERENCE))
        for (equation& e : s.rates)
            store(e);
    init_array_header(h, p, dims);
}

namespace {

const array_dim& dimension_of(const symbol& s, int d)
{
    const int dims = s.dimensions > 0 ? s.dimensions : 0;
    // The unsigned comparison also rejects a negative d, and a symbol without dimensions rejects
    // every d. Dimensions count from 0.
    if (static_cast<unsigned>(d) >= static_cast<unsigned>(dims))
        throw xerr("invalid dimension");
    return array_dims(reinterpret_cast<array_header*>(s.slot()))[d];
}

}

int symbol::get_nel(int d) const { return dimension_of(*this, d).extent; }

int symbol::get_idx(int d) const { return dimension_of(*this, d).low; }

double outside_array()
{
    // Kept as an integer in memory, so that the fldl below is the first floating-point load of it
    // and the one that raises the exception.
    static const uint64_t signalling = 0x7FF0000000000001ull;
    double r;
    __asm__ volatile("fldl %1" : "=t"(r) : "m"(signalling));
    return r;
}
