#pragma once
// The dependency-name and dependency-count answers shared by the scene
// classes: the names ignore the mode, and they are offered for copy, delete
// and save but never for replace.
#include "OXDefines.h"

template <int Count>
const char* ROXDependencyName(const char* const (&names)[Count], int index)
{
    return index >= 0 && index < Count ? names[index] : nullptr;
}

template <int Count>
int ROXDependencyCount(const char* const (&)[Count], int mode)
{
    return mode == OX_DEPENDENCIES_COPY || mode == OX_DEPENDENCIES_DELETE || mode == OX_DEPENDENCIES_SAVE ? Count : 0;
}
