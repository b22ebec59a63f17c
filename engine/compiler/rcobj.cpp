// Reference-counted objects.
#include "rcobj.h"

RCObj::~RCObj() = default;
