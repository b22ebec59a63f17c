// The integration-method list: built-ins first, plug-in records appended after checks.
#include "engine/imethods.h"

#include "engine/xerr.h"

// Keeps an ordered list of pointers to integration-method records, first those given to the
// constructor, then those that pass the checks in add. An index from find is meant for get and
// stays valid, since entries are appended and not removed. The records themselves are not copied,
// so they must outlive the list; the destructor frees just the pointer array.
model_IMethList::model_IMethList(const PLUGIN_IMETH* records, int count)
    : list(nullptr), count(0), room(0)
{
    if (count < 1)
        return;
    list = new const PLUGIN_IMETH*[count];
    room = count;
    for (int i = 0; i < count; ++i)
        list[i] = &records[i];
    this->count = count;
}

model_IMethList::~model_IMethList() { delete[] list; }

namespace {
// Why the record cannot be used; empty when it can. A record with neither function would be
// taken for a variable-step method and called through null.
const char* refusal(const PLUGIN_IMETH& r)
{
    if (!r.name || !*r.name)
        return "has no name";
    if (!r.title)
        return "has no title";
    if (!r.fixed_step && !r.variable_step)
        return "has neither a fixed-step nor a variable-step function";
    if (r.work_vectors < 0)
        return "has a negative number of work vectors";
    if (r.lu_matrices < 0)
        return "has a negative number of LU matrices";
    if (r.work_vectors > IREC_MAX_WORK)
        return "asks for more than 8 work vectors";
    if (r.lu_matrices > IREC_MAX_LU)
        return "asks for more than 4 LU matrices";
    return nullptr;
}
}

// Appends the usable records and skips the others, so a non-empty result does not mean that
// nothing was added. Refusals are joined by line breaks.
std::string model_IMethList::add(const PLUGIN_IMETH* records, int count)
{
    if (count < 1)
        return std::string();
    if (!records)
        return "integration method records missing";
    std::string refused;
    for (int i = 0; i < count; ++i) {
        const PLUGIN_IMETH& r = records[i];
        if (const char* why = refusal(r)) {
            if (!refused.empty())
                refused += '\n';
            refused += "integration method ";
            if (r.name && *r.name)
                refused += std::string(r.name) + " ";
            refused += "(record " + std::to_string(i) + ") " + why;
            continue;
        }
        if (this->count == room) {
            // Doubles the room, from 0 to 1, 2, 4. The old array is deleted after the new one is
            // filled, so a failed allocation leaves the list intact.
            int grown = room > 0 ? 2 * room : 1;
            const PLUGIN_IMETH** bigger = new const PLUGIN_IMETH*[grown];
            for (int k = 0; k < this->count; ++k)
                bigger[k] = list[k];
            delete[] list;
            list = bigger;
            room = grown;
        }
        list[this->count++] = &r;
    }
    return refused;
}

// The first match wins, so a record added later under an existing name is not found by name, only
// by index.
int model_IMethList::find(const std::string& name) const
{
    for (int i = 0; i < count; ++i)
        if (cstring::cmp(list[i]->name, name) == 0)
            return i;
    return -1;
}

const PLUGIN_IMETH* model_IMethList::get(int index) const
{
    // An index of -1 from a failed find gives null here.
    if (index < 0 || index >= count)
        return nullptr;
    return list[index];
}
