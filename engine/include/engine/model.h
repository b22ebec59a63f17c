// A compiled model: the symbol table, the symbol orders, root-finder groups and the run-time data block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "engine/imethods.h"
#include "engine/matrix.h"
#include "engine/rcobj.h"
#include "engine/runinfo.h"
#include "engine/symbol.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

struct PLUGIN_FUNC;
class XYDataset;
class XYZDataset;
class machine_code;

// The host, asked for datasets by name while a run is prepared.
// ORDER CLIENT: the program implements both operations in this order.
class ModelClient {
public:
    virtual RCPtr<XYDataset> getXYDataset(const std::string& name) = 0;
    virtual RCPtr<XYZDataset> getXYZDataset(const std::string& name) = 0;

protected:
    ~ModelClient() = default;
};

// Name order of every symbol lookup.
struct name_less {
    bool operator()(const std::string& a, const std::string& b) const { return cstring::cmp(a, b) < 0; }
};

struct model_ops;

// A generated function with its ownership flag.
struct code_ref {
    bool owned = false;
    machine_code* code = nullptr;
};
// Deletes an owned function and empties the reference.
void release_code(code_ref& c);

// Residual function of a root-finder group: writes one residual per unknown.
typedef void (*residual_fn)(const double* x, double* out, void* context);
// The solver of a group (cdecl): true with x holding a root.
typedef bool (*root_solver)(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context);

// Root-finder group record, owned by the group's head.
struct root_group {
    explicit root_group(model* owner, const std::vector<symbol*>& unknowns, const std::vector<symbol*>& dependents);
    ~root_group();
    root_group(const root_group&) = delete;
    root_group& operator=(const root_group&) = delete;

    model* owner;
    int32_t count;                     // unknowns
    std::vector<symbol*> unknowns;     // the root finders: head first, then members in member order
    std::vector<symbol*> dependents;   // the other members
    double* x;                         // count doubles
    double (*bounds)[2];               // count (lower, upper) pairs
    root_solver solver;
    code_ref residual[2];              // 0: trial mode, 1: the other functions
};

// Run-time data block: this header, then the symbols' slots from offset 40.
// The generated code addresses these fields by offset: keep them where the asserts say.
struct data_header {
    double h;            // the step being taken
    double nominal;      // nominal step (DT, or DTMAX for variable steps and custom DT)
    double* deriv;       // derivative vector of the current function
    int32_t element;     // element counter of the current array loop
    int32_t index[3];    // loop indices i, j, k
    int32_t unused;
};
static_assert(offsetof(data_header, h) == 0, "data block layout");
static_assert(offsetof(data_header, nominal) == 8, "data block layout");
static_assert(offsetof(data_header, deriv) == 16, "data block layout");
static_assert(offsetof(data_header, element) == 20, "data block layout");
static_assert(offsetof(data_header, index) == 24, "data block layout");
static_assert(sizeof(data_header) == 40, "data block layout");

// Slot of a scalar symbol.
struct scalar_slot {
    double value;
    double next;         // trial or next value
    double param;        // parameter value
    int32_t deriv_offset;
    int32_t unused;
};
static_assert(offsetof(scalar_slot, next) == 8, "scalar slot layout");
static_assert(offsetof(scalar_slot, param) == 16, "scalar slot layout");
static_assert(offsetof(scalar_slot, deriv_offset) == 24, "scalar slot layout");
static_assert(sizeof(scalar_slot) == 32, "scalar slot layout");

// Slot of an array symbol: this header, then per dimension an array_dim, then one part
// record (part_head and per dimension a part_dim) per equation part.
struct array_header {
    double* values;      // element count doubles, then the trial values
    double* trial;
    int32_t size;        // element count times 8
    int32_t base;        // added to the row-major index so that the lowest indices map to 0
    int32_t deriv_offset;
};
struct array_dim {
    int32_t extent;
    int32_t low;
};
struct part_head {
    int32_t first;       // byte offset of the part's first element
    int32_t count;       // elements the part defines
};
struct part_dim {
    int32_t start;
    int32_t end;         // one past the last index, in the direction of step
    int32_t step;        // +1 or -1 for a range, 0 for a single index
    int32_t stride;      // bytes from the last element of one inner pass to the next first
};
static_assert(sizeof(void*) == 4, "the data block holds 32-bit pointers");
static_assert(offsetof(array_header, trial) == 4, "array header layout");
static_assert(offsetof(array_header, size) == 8, "array header layout");
static_assert(offsetof(array_header, base) == 12, "array header layout");
static_assert(offsetof(array_header, deriv_offset) == 16, "array header layout");
static_assert(sizeof(array_header) == 20, "array header layout");
static_assert(sizeof(array_dim) == 8 && sizeof(part_head) == 8 && sizeof(part_dim) == 16, "array header layout");

inline array_dim* array_dims(array_header* h) { return reinterpret_cast<array_dim*>(h + 1); }
inline part_head* array_part(array_header* h, int dims, int p)
{
    char* first = reinterpret_cast<char*>(h + 1) + 8 * dims;
    return reinterpret_cast<part_head*>(first + p * (8 + 16 * dims));
}
inline part_dim* part_dims(part_head* p) { return reinterpret_cast<part_dim*>(p + 1); }
// Bytes of an array slot with d dimensions and r parts.
inline int32_t array_slot_size(int d, int r) { return 20 + 8 * d + r * (16 * d + 8); }

class model {
public:
    // Asked by model::run before every step whether to stop; what a run reports beside its result.
    typedef model_notify notify;
    typedef model_run_info run_info;

    // Output column of a run: a symbol's first value and its element count.
    struct output_column {
        double* values;
        int32_t count;
    };

    // The integration methods, built-ins first.
    typedef model_IMethList IMethList;
    static IMethList& iml;

    // The system symbols, in index order. ORDER SS: the system symbols made by the constructor.
    static const char* const ss_name[9];
    enum {
        SS_STARTTIME, SS_STOPTIME, SS_DT, SS_DTMIN, SS_DTMAX, SS_DTOUT, SS_TOLERANCE, SS_ROOTTOL, SS_TIME,
        SS_COUNT
    };

    // Compiles the equation text; throws xerr_parse or xerr, leaving nothing behind.
    model(std::istream& in, ModelClient& client, const tokenizer::locale* loc);
    ~model();
    model(const model&) = delete;
    model& operator=(const model&) = delete;

    // Index of the symbol of that name (ignoring case), or -1.
    int find(const std::string& name) const;

    // Integrates from STARTTIME, or on from where the last run stopped, appending a row of
    // the flagged symbols' values per output time. False when stopped before STOPTIME by the
    // notifier or a floating-point exception. Throws xerr for settings that cannot run.
    bool run(matrix<float>& results, run_info& info, bool resume);
    // The fraction of the run done, from TIME.
    double progress() const;
    // Clears every symbol's output flag.
    void clear_results();
    // For each of m points, the n scalar reservoirs take the point's values from v (v[j][p])
    // and v receives their derivatives (interpreted). False on a floating-point exception.
    bool calc_flows(int n, symbol** reservoirs, int m, double** v);

    // Appends a plug-in library's functions to the built-in table (records borrowed for good).
    static void bfunc_add(const PLUGIN_FUNC* records, int count);

    // Fields, in order. The program reads the symbols and the method index and writes the
    // flags, the notifier and the method index.
    ModelClient* client;
    std::vector<symbol> symbols;
    std::map<std::string, int, name_less> names;
    std::vector<symbol*> eval_order;
    std::vector<symbol*> trial_order;
    std::vector<symbol*> step_order;
    notify* notifier;
    bool fast_execution;
    bool stop_on_exception;
    bool custom_dt;
    int32_t group_count;
    data_header* data;
    int32_t data_size;                 // bytes of the data block
    output_column* out_columns;        // new[]; freed with the model
    int32_t out_symbols;
    int32_t out_column_count;
    int32_t state_size;
    double last_row_time;
    double progress_scale;
    double progress_offset;
    int32_t trial_mode;
    code_ref init_fn;
    code_ref deriv_fn;
    code_ref trial_fn;
    code_ref step_fn;
    int32_t method;                    // index into iml; rk4 after construction
    // The functions the run loop and the methods call, chosen when a run starts (generated or
    // interpreted); opaque outside the engine.
    const model_ops* ops;

private:
    // Frees what the fields own: element blocks, the data block, functions, output columns.
    void release();
};
