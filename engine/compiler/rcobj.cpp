// Reference-counted objects.
#include "engine/rcobj.h"

RCObj::~RCObj() = default;
