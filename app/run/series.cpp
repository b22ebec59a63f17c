// The table of a document's parameter series.
#include "app/run/series.h"

// Keeps one series per parameter, with null as the key of a series without one; hasCurrent is
// separate because a null current is therefore a valid choice.
bool SeriesTable::Get(symbol* param, SeriesSpec& spec, bool& isCurrent) const
{
    auto it = map.find(param);
    if (it == map.end())
        return false;
    spec = it->second;
    isCurrent = hasCurrent && current == param;
    return true;
}

void SeriesTable::Set(symbol* param, const SeriesSpec& spec, bool makeCurrent)
{
    map[param] = spec;
    if (makeCurrent) {
        current = param;
        hasCurrent = true;
    }
}

void SeriesTable::Clear()
{
    map.clear();
    current = nullptr;
    hasCurrent = false;
}
