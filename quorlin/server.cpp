// The reaction object server's state.
#include "quorlin/server.h"

#include <atomic>

namespace {
// Holds the one count behind the three reference functions; being atomic, it can be raised,
// lowered and read from several threads without a lock.
std::atomic<int32_t> references{0};
}

const char* const kReactionProgID = "Velmora.Quorlin";
const char* const kReactionUserType = "Velmora Chemical Reaction";
const char* const kServerCaption = "Velmora Chemical Reaction Server";

void AddServerReference() { ++references; }
void ReleaseServerReference() { --references; }
int32_t ServerReferences() { return references; }
