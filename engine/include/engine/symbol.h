// One named quantity of a model: its equations, kind bits, limits and data-block slot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/enode.h"
#include "engine/parser.h"
#include "engine/xerr.h"

class model;
class fpnode;
struct root_group;

// Kind bits, which the program reads (and writes SK_OUTPUT).
enum symbol_kind : uint32_t {
    SK_CONVERTER = 0x1,     // plain equation
    SK_RESERVOIR = 0x2,     // has a rate
    SK_DIFFERENCE = 0x4,    // has a next value
    SK_ROOTI = 0x8,         // initial root finder
    SK_ROOTS = 0x10,        // step root finder
    SK_INIT = 0x20,         // has an initial value
    SK_GUESS = 0x40,        // has a guess
    SK_CUSTOM_DT = 0x80,    // DT defined by NEXT DT = IF ...
    SK_CONSTANT = 0x100,    // value fixed for the whole run
    SK_PARAMETER = 0x200,   // settable; value kept in the slot's parameter field
    SK_VARIABLE = 0x400,    // changes during a run
    SK_LISTED = 0x800,      // shown in the program's lists
    SK_ON_PATH = 0x1000,    // on the resolution path
    SK_RESOLVED = 0x2000,
    SK_PLACED = 0x4000,     // placed in the trial order
    SK_OUTPUT = 0x8000,     // recorded in a run's results
};

// Element calls that a definition takes apart keep their kind on the records they leave.
enum element_kind { ELEMENT_NONE = 0, ELEMENT_CONVEYOR = 1, ELEMENT_OVEN = 2, ELEMENT_QUEUE = 3 };

// One equation of a symbol. A scalar's record has no ranges; an array's has one per dimension.
struct equation {
    eholder expr;
    std::vector<fpnode*> pers;        // stateful nodes of expr, registered by enode::resolve
    std::vector<index_range> ranges;  // the left side's index entries
    int element = ELEMENT_NONE;       // the element call this record came from
};

class symbol : public named_place {
public:
    symbol(model* owner, const std::string& name, int start, int length);
    symbol(symbol&&) noexcept;
    symbol& operator=(symbol&&) noexcept;
    symbol(const symbol&) = delete;
    symbol& operator=(const symbol&) = delete;
    ~symbol();

    // Attaches the statement's expression (and index ranges) and sets the kind bits.
    void add_equation(statement& st);

    // The parameter value field of the slot; "symbol is not a parameter" without the bit.
    double& param() const;
    // Extent and lowest index of dimension d, read from the current data block.
    int get_nel(int d) const;
    int get_idx(int d) const;
    // 1 for a scalar, else the array's current element count.
    int element_count() const;
    // The first value: the slot itself for a scalar, the values array for an array.
    double* values() const;
    // The slot in the model's data block.
    char* slot() const;

    bool is_array() const { return dimensions > 0; }
    bool has(uint32_t bits) const { return (kind & bits) != 0; }
    // The first definition (kind bits converter, INIT or GUESS) or rate expression; null if none.
    enode* definition() const { return definitions.empty() ? nullptr : definitions[0].expr.get(); }
    enode* rate() const { return rates.empty() ? nullptr : rates[0].expr.get(); }

    // Fields, in order (named_place gives name, start and length first).
    model* owner;
    int dimensions;                      // -1 until the first equation; 0 scalar; 1 to 3
    std::vector<equation> definitions;   // plain, INIT and GUESS equations
    std::vector<equation> rates;         // rate, NEXT, ROOTI and ROOTS equations
    uint32_t kind;
    eholder lower;                       // LIMIT x >= e
    eholder upper;                       // LIMIT x <= e
    std::vector<symbol*> members;        // the root-finder group of a head
    symbol* link;                        // root finder above (resolving), then group head, or null
    std::unique_ptr<root_group> group;   // group record of a head
    int32_t offset;                      // byte offset of the slot in the data block

private:
    void attach(statement& st, std::vector<equation>& list, eholder expr, int element);
};
