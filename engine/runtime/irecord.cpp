// The integration record: work storage, LU matrices, state table and k1 for one run loop.
#include "imc_internal.h"
#include "engine/plugin.h"
#include "engine/xerr.h"

// Allocates what an integration method works with, sized by the method's record and the model's
// state size. The model must already have its function table and state size. Construction ends by
// evaluating the derivatives, so the first step finds k1 filled.
IntegrationRecord::IntegrationRecord(model* mdl, const PLUGIN_IMETH* method)
    : h(0.0), dtmin(0.0), dtmax(0.0), tolerance(0.0), state(nullptr), work{}, lu{}, k1(nullptr),
      slope(nullptr), n(0), m(mdl), unused{}, lu_store(nullptr), state_store(nullptr)
{
    if (!mdl || !mdl->ops)
        throw xerr("internal error");
    n = mdl->state_size;
    // The method list refuses larger counts; the record has no room for them.
    int nwork = method->work_vectors < 0 ? 0 : method->work_vectors;
    int nlu = method->lu_matrices < 0 ? 0 : method->lu_matrices;
    if (nwork > IREC_MAX_WORK)
        nwork = IREC_MAX_WORK;
    if (nlu > IREC_MAX_LU)
        nlu = IREC_MAX_LU;
    try {
        // Two rows beyond the work vectors: with four of those, rows 0 to 3 are work, 4 is k1 and
        // 5 is slope.
        storage.resize(nwork + 2, n);
        for (int i = 0; i < nwork; ++i)
            work[i] = storage.row(i);
        k1 = storage.row(nwork);
        slope = storage.row(nwork + 1);
        if (nlu > 0) {
            lu_store = new LUMatrix[nlu];
            for (int i = 0; i < nlu; ++i) {
                lu_store[i].alloc(n);
                lu[i] = lu_store[i].table;
            }
        }
        if (method->flags & IMETH_STATE_TABLE) {
            state_store = new double*[n > 0 ? n : 0];
            mdl->ops->state_table(mdl, state_store);
            state = state_store;
        }
        mdl->ops->derivs(mdl, k1);
    } catch (...) {
        // The destructor does not run when a constructor throws. Pointers not yet allocated are
        // still null, which delete[] ignores.
        delete[] state_store;
        delete[] lu_store;
        throw;
    }
}

IntegrationRecord::~IntegrationRecord()
{
    delete[] state_store;
    delete[] lu_store;
}
