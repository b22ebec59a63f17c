// Stages of the model compiler that the driver (model.cpp) calls.
#pragma once

#include <istream>
#include <vector>

#include "engine/model.h"

// The model's construction: compile_model reads and compiles the text, resolves it and builds
// the root-finder groups; once the code is generated, allocate_data_block makes the data block
// and fills in the parameters. Both throw xerr_parse or xerr.
void compile_model(model& m, std::istream& in, const tokenizer::locale* loc);
void allocate_data_block(model& m);

// Index of the symbol named by the left side, adding a new symbol when the name is new.
int find_or_add(model& m, const lhs_name& name);

// Copies of index entries that borrow the nodes: one statement's entries serve several records
// (the parts of an element call, the symbols that a primed name defines).
std::vector<index_range> borrow_ranges(const std::vector<index_range>& ranges);

// Resolves every symbol, builds the three orders and gives the slots their offsets.
// Returns the size of the data block. Every symbol is listed when listed_all is set.
int resolve_model(model& m, bool listed_all);

// Gives every root-finder head its group record.
void build_groups(model& m);

// Bytes of a symbol's slot in the data block.
int slot_size(const symbol& s);

// Number of array parts: the definitions, and the rates of a reservoir or difference equation.
int part_count(const symbol& s);
