// The table of built-in functions that calls in equations are looked up in.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/enode.h"

// Base of every entry of the built-in function table.
class builtin {
public:
    builtin(const char* name, int min_args, int max_args) : name(name), min_args(min_args), max_args(max_args) {}
    virtual ~builtin();
    // Builds the node for one call placed at [start, end), taking over the argument trees.
    virtual enode* create(std::vector<eholder>& args, int start, int end) const = 0;

    std::string name;
    int min_args;
    int max_args;  // -1: no upper bound
};

class BFTable {
public:
    BFTable();
    ~BFTable();
    BFTable(const BFTable&) = delete;
    BFTable& operator=(const BFTable&) = delete;

    // Case-insensitive lookup; null when the name is unknown. Sorts first when an append
    // came after the last sort.
    const builtin* find(const std::string& name) const;
    // Appends an entry (taking ownership); the table is sorted again before the next lookup.
    // Appends happen only at start-up, before other threads look names up.
    void append(builtin* entry);
    // Sorts now when needed, under the lock, so that later lookups only read.
    void sort() const;

    mutable std::vector<builtin*> entries;
    mutable std::atomic<bool> sorted;

private:
    mutable std::mutex sort_lock;
};

extern BFTable bftable;
