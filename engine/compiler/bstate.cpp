// Failures inside built-in callbacks, kept until the caller of the model function rethrows them.
#include "bstate.h"

#include <exception>

namespace {
// Per thread: the worker runs models while the user-interface thread may compute flows.
thread_local std::exception_ptr pending;
}

__thread bool callback_failure_pending __attribute__((tls_model("initial-exec"))) = false;

void record_callback_failure() noexcept
{
    if (!pending)
        pending = std::current_exception();
    callback_failure_pending = true;
}

bool callback_failed() noexcept { return static_cast<bool>(pending); }

void rethrow_callback_failure()
{
    if (!pending)
        return;
    std::exception_ptr e = pending;
    pending = nullptr;
    callback_failure_pending = false;
    std::rethrow_exception(e);
}
