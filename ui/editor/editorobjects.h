// Embedded objects between the rich text storage and the component layer.
#pragma once

#include <string>

#include "app/storage/twstorage.h"
#include "platform/com/comole.h"

struct REOBJECT;

// The object of a stored one: loaded through its class when that works, else kept as it is
// stored (it then shows as a placeholder and saves unchanged).
REOBJECT LoadObject(const RCPtr<TWStorage::Object>& object, IOleClientSite* site);
// What a placeholder shows: the reaction's header, the object's user type, or "Object".
std::string ObjectLabel(const REOBJECT& object);
