// Embedded objects between the rich text storage and the component layer.
#pragma once

#include <string>

#include "app/storage/twstorage.h"
#include "platform/com/comole.h"

struct REOBJECT;

// A new in-memory storage holding the stored object (a reaction is created by class id and
// saved into it); null when that fails. The caller releases it.
IStorage* MakeObjectStorage(const TWStorage::Object& object);
// A live object into the storage at position: a reaction object as its reaction, any other
// object as the bytes of its saved storage. False when nothing could be stored.
bool AddOleObject(TWStorage& into, int position, IUnknown* object);
// The object of a stored one: loaded through its class when that works, else kept as it is
// stored (it then shows as a placeholder and saves unchanged).
REOBJECT LoadObject(const RCPtr<TWStorage::Object>& object, IOleClientSite* site);
// What a placeholder shows: the reaction's header, the object's user type, or "Object".
std::string ObjectLabel(const REOBJECT& object);
