// Plug-in interface: function and method records, the integration record, LU matrices, imc_ functions.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/matrix.h"

class model;
struct IntegrationRecord;

// Plug-ins are built separately and read these records at fixed byte offsets
// (4-byte pointers, i386). ORDER PLUGIN: the word order is the interface.

// One function added to the equation language.
struct PLUGIN_FUNC {
    const char* name;
    double (*func)(const double* slots);  // cdecl; 8-byte argument slots
    int nargs;                            // exact argument count
    unsigned array_mask;                  // bit i: argument i is a whole array (pointer, count)
};

enum {
    IMETH_STATE_TABLE = 1,  // the method needs IntegrationRecord::state (imc_jacobian does)
};

// One integration method. Variable-step exactly when fixed_step is null.
struct PLUGIN_IMETH {
    const char* name;   // METHOD statement and stored settings; matched ignoring case
    const char* title;  // Integration Method menu and parameter window
    void (*fixed_step)(IntegrationRecord* r);                   // fills r->slope
    double (*variable_step)(IntegrationRecord* r, double* next_h);  // fills r->slope, returns the step taken
    int work_vectors;   // 0 to 8
    int lu_matrices;    // 0 to 4
    int flags;          // IMETH_STATE_TABLE
};

enum {
    IREC_MAX_WORK = 8,
    IREC_MAX_LU = 4,
};

// n x n matrix in one block: n row pointers, n pivot indices (int), then the rows of doubles.
// The pointer is the row-pointer table that imc_lu_decomp and imc_lu_solve take.
class LUMatrix {
public:
    LUMatrix() = default;
    ~LUMatrix();
    LUMatrix(const LUMatrix&) = delete;
    LUMatrix& operator=(const LUMatrix&) = delete;

    // Frees the old block and makes an uninitialised n x n matrix (no block for n < 1).
    void alloc(int n);
    // Pivot index of column j after a decomposition.
    static int& pivot(double** table, int n, int j) { return reinterpret_cast<int*>(table + n)[j]; }

    double** table = nullptr;
};

// Built for each run loop and passed to every method function and to imc_jacobian.
struct IntegrationRecord {
    IntegrationRecord(model* m, const PLUGIN_IMETH* method);
    ~IntegrationRecord();
    IntegrationRecord(const IntegrationRecord&) = delete;
    IntegrationRecord& operator=(const IntegrationRecord&) = delete;

    // ORDER IREC: byte offsets checked below; plug-ins depend on them.
    double h;          // step to take; a variable-step method stores the next one here
    double dtmin;      // variable-step loop only
    double dtmax;      // variable-step loop only
    double tolerance;  // variable-step loop only
    double** state;    // addresses of the state variables in derivative order (IMETH_STATE_TABLE)
    double* work[IREC_MAX_WORK];   // work vectors of n doubles, as many as the method asks for
    double** lu[IREC_MAX_LU];      // LU matrices for n, as many as the method asks for
    double* k1;        // derivatives at the current state
    double* slope;     // the method's result
    int n;             // state size
    model* m;
    char unused[4];
    matrix<double> storage;  // rows: the work vectors, then k1, then the slope
    LUMatrix* lu_store;
    double** state_store;
};

static_assert(sizeof(void*) == 4, "the plug-in interface is 32-bit");
static_assert(sizeof(PLUGIN_FUNC) == 16, "PLUGIN_FUNC is four words");
static_assert(offsetof(PLUGIN_FUNC, name) == 0, "PLUGIN_FUNC layout");
static_assert(offsetof(PLUGIN_FUNC, func) == 4, "PLUGIN_FUNC layout");
static_assert(offsetof(PLUGIN_FUNC, nargs) == 8, "PLUGIN_FUNC layout");
static_assert(offsetof(PLUGIN_FUNC, array_mask) == 12, "PLUGIN_FUNC layout");
static_assert(sizeof(PLUGIN_IMETH) == 28, "PLUGIN_IMETH is seven words");
static_assert(offsetof(PLUGIN_IMETH, name) == 0, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, title) == 4, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, fixed_step) == 8, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, variable_step) == 12, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, work_vectors) == 16, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, lu_matrices) == 20, "PLUGIN_IMETH layout");
static_assert(offsetof(PLUGIN_IMETH, flags) == 24, "PLUGIN_IMETH layout");
static_assert(sizeof(LUMatrix) == 4, "LUMatrix is one pointer");
static_assert(sizeof(matrix<double>) == 20, "matrix is a pointer and four ints");
static_assert(offsetof(matrix<double>, data) == 0, "matrix layout");
static_assert(offsetof(matrix<double>, allocated) == 4, "matrix layout");
static_assert(offsetof(matrix<double>, rows) == 8, "matrix layout");
static_assert(offsetof(matrix<double>, columns) == 12, "matrix layout");
static_assert(offsetof(matrix<double>, max_rows) == 16, "matrix layout");
static_assert(offsetof(IntegrationRecord, h) == 0, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, dtmin) == 8, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, dtmax) == 16, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, tolerance) == 24, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, state) == 32, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, work) == 36, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, lu) == 68, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, k1) == 84, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, slope) == 88, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, n) == 92, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, m) == 96, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, unused) == 100, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, storage) == 104, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, lu_store) == 124, "IntegrationRecord layout");
static_assert(offsetof(IntegrationRecord, state_store) == 128, "IntegrationRecord layout");
static_assert(sizeof(IntegrationRecord) == 132, "IntegrationRecord size");

// Support functions for methods, exported under their plain names with the stdcall
// convention (the callee pops its arguments).
extern "C" {
// Derivatives at the trial state y + h * k into out; k may be out. The committed state stays.
__attribute__((stdcall)) void imc_trial_step(model* m, const double* k, double* out, double h);
// Forward-difference Jacobian of the derivatives into J; needs the state table and work vector 0.
__attribute__((stdcall)) void imc_jacobian(IntegrationRecord* r, double** J);
// In-place LU decomposition with implicit scaling and partial pivoting by row-pointer exchange.
__attribute__((stdcall)) void imc_lu_decomp(double** a, double* scale, int n);
// Solves a x = b in place with a decomposed matrix.
__attribute__((stdcall)) void imc_lu_solve(double** a, double* b, int n);
}

// Registration of one plug-in library, as program start-up performs it for every library it
// loads. The engine borrows the records for the life of the process, so the library must stay
// loaded. A library defines its records as extern "C" data under these names.
namespace plugin {

inline constexpr const char imeth_list_export[] = "plugin_imeth_list";    // PLUGIN_IMETH[]
inline constexpr const char imeth_count_export[] = "plugin_imeth_count";  // int
inline constexpr const char func_list_export[] = "plugin_func_list";      // PLUGIN_FUNC[]
inline constexpr const char func_count_export[] = "plugin_func_count";    // int

// Address of a data export of the library, null when the library does not export it.
using lookup = std::function<const void*(const char* name)>;

// Adds the methods to model::iml when both method exports exist, then the functions with
// model::bfunc_add when both function exports exist; a kind with one export missing adds
// nothing. Returns what model::iml.add refused (one line per record), empty when nothing was.
std::string register_library(const lookup& find);

// Orders the built-in table once, after the last library was registered.
void finish_registration();

}  // namespace plugin
