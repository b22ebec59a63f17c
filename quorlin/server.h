// The reaction object server's state: the count of live objects and server locks, and the
// texts and ids it registers.
#pragma once

#include <cstdint>

// What keeps the library loaded: every live object and every LockServer(true) not yet undone.
void AddServerReference();
void ReleaseServerReference();
int32_t ServerReferences();

// The names the server writes into storages and the machine root.
extern const char* const kReactionProgID;        // "Velmora.Quorlin"
extern const char* const kReactionUserType;      // "Velmora Chemical Reaction"
extern const char* const kServerCaption;         // "Velmora Chemical Reaction Server"
