// Names and matching of variable identifiers.
#include "app/data/varid.h"

#include "app/data/datasets.h"
#include "engine/symbol.h"

// Builds the display names of identifiers and decides whether two of them mean the same thing. The
// matches methods first ask the other side for their own type through asSymID, asPrmID or asDatID,
// and a null answer means no match. SymID and PrmID then compare symbol pointers, while DatID
// compares the id without its manager.
VarID::~VarID() = default;
XVarID::~XVarID() = default;

const char* MeasureWord(int measure)
{
    static const char* const words[MEASURE_COUNT] = {"init", "final", "min", "max",
                                                     "mean", "std", "freq", "ampl"};
    return measure >= 0 && measure < MEASURE_COUNT ? words[measure] : nullptr;
}

// MEASURE_NONE on either side matches whatever measure the other has, yet min and max do not match
// each other.
bool SymID::matches(const VarID& other) const
{
    const SymID* o = other.asSymID();
    return o && o->sym == sym && (o->measure == measure || o->measure == MEASURE_NONE || measure == MEASURE_NONE);
}

void SymID::formatName(std::string& out, int element) const
{
    out = sym->name;
    if (const char* w = MeasureWord(measure))
        out += std::string("(") + w + ")";
    if (sym->dimensions > 0) {
        out += '[';
        // A negative element leaves the brackets empty, as in a[].
        if (element >= 0) {
            std::string subs[3];
            int e = element;
            // The last subscript varies fastest: extents 2 and 3, with get_idx returning 1 for
            // both, turn element 4 into [2,2].
            for (int d = sym->dimensions - 1; d >= 1; --d) {
                const int extent = sym->get_nel(d);
                subs[d] = std::to_string(sym->get_idx(d) + (extent > 0 ? e % extent : 0));
                if (extent > 0)
                    e /= extent;
            }
            subs[0] = std::to_string(sym->get_idx(0) + e);
            for (int d = 0; d < sym->dimensions; ++d)
                out += (d ? "," : "") + subs[d];
        }
        out += ']';
    }
}

void PrmID::name(std::string& out) const { out = SymbolDisplayName(sym); }

bool PrmID::matches(const VarID& other) const
{
    const PrmID* o = other.asPrmID();
    return o && o->sym == sym;
}

void DatID::name(std::string& out) const { out = manager->name(id); }

bool DatID::matches(const VarID& other) const
{
    const DatID* o = other.asDatID();
    return o && o->id == id;
}

std::string SymbolDisplayName(const symbol* s)
{
    return s->has(SK_VARIABLE) ? "INIT " + s->name : s->name;
}
