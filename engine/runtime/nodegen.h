// Code generation helpers that the node generators share with the model function generator.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "codegen.h"
#include "engine/enode.h"

class symbol;
class fpanode;

// One subscript into EAX: the integer form when the expression has one (constants, loop
// indices, their sums, differences, products and negations), else the x87 value converted
// with codegen::to_int. Uses EAX, ECX and EDX; leaves the integer registers free.
void gen_subscript(codegen& cg, enode* e);

// The storage position of an element of array s (row-major plus the base) into EAX; it is
// inside the array when, taken unsigned, it is below the element count. Several dimensions
// also use ESI (codegen::push_loop_reg).
void gen_element_position(codegen& cg, const symbol* s, const std::vector<enode*>& index);
void gen_element_position(codegen& cg, const symbol* s, const std::vector<eholder>& index);

// With the storage position of an element of array s in EAX: pushes the double at EAX x 8 plus
// the dwords at the given data-block offsets, or NaN when the position is outside the array
// (compared before it is scaled, so that no position wraps into range). Uses ECX.
void gen_checked_element(codegen& cg, const symbol* s, std::initializer_list<int32_t> addends);

// EAX := the address of the node's state record of the current element.
void gen_state_address(codegen& cg, fpanode* node);

// The initial step of a stateful node for the current element: its initialisation callback
// with the initialisation arguments (when it has one), then its step (fpanode::gen_step_code).
void gen_initial_step(codegen& cg, fpanode* node);
