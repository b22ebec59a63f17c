// A model's life: compiled, given its generated functions and its data block; released.
#include <cstdlib>

#include "codegen.h"
#include "compile.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "modelgen.h"

// Builds a model by compiling its source, generating its functions and then allocating its data
// block, and tears it down again. The data pointers start null, so a failure at any of these
// stages can go through the same release as the destructor.
model::model(std::istream& in, ModelClient& client, const tokenizer::locale* loc)
    : client(&client),
      notifier(nullptr),
      fast_execution(true),
      stop_on_exception(true),
      custom_dt(false),
      group_count(0),
      data(nullptr),
      data_size(0),
      out_columns(nullptr),
      out_symbols(0),
      out_column_count(0),
      state_size(0),
      last_row_time(0),
      progress_scale(0),
      progress_offset(0),
      trial_mode(0),
      method(IMETH_RK4),
      ops(nullptr)
{
    try {
        compile_model(*this, in, loc);
        generate_model_functions(*this);
        allocate_data_block(*this);
    } catch (...) {
        release();
        throw;
    }
}

model::~model() { release(); }

// Code that is not owned is only forgotten. Clearing both fields makes a second release harmless.
void release_code(code_ref& c)
{
    if (c.owned)
        delete c.code;
    c.code = nullptr;
    c.owned = false;
}

void model::release()
{
    release_code(init_fn);
    release_code(deriv_fn);
    release_code(trial_fn);
    release_code(step_fn);
    if (data) {
        // Array values are separate heap blocks reached through the symbols' slots, so they go
        // before the data block.
        for (symbol& s : symbols)
            if (s.is_array())
                std::free(reinterpret_cast<array_header*>(s.slot())->values);
        std::free(data);
        data = nullptr;
    }
    delete[] out_columns;
    out_columns = nullptr;
}
