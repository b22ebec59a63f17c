// Array storage in the data block: the layout function and the evaluation of the parts' ranges.
#pragma once

#include <cstdint>

#include "engine/model.h"

// Turns the parts' start, end and step words into extents, lowest indices, base, strides and
// counts, and replaces the element block (cleared). Throws xerr "too many array elements".
// Called from generated code (cdecl) by way of the run-time's guard.
void init_array_header(array_header* h, int32_t parts, int32_t dims);

// Evaluates the index entries of every part of an array symbol (rounded with round_int) into
// its part records and lays the array out.
void layout_array(symbol& s);

// The row-major element position of rounded indices, plus the base; taken unsigned, it is
// inside the array when below the element count.
uint32_t element_position(const array_header* h, int dims, const int32_t* index);

// What an element read outside its array gives in the interpreter: the signalling NaN that
// generated code reads there, loaded, so that it raises invalid operation as in generated code
// and gives the same quiet NaN.
double outside_array();
