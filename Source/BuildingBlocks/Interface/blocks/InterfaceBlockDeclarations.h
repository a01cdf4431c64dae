#pragma once
// The declarations of the interface library's blocks, one row each, in the
// order the library registers them.
#include <span>

#include "BlockDeclaration.h"

std::span<const BlockDeclarationFields> InterfaceDeclarationRows();
