/*
 * Passes saving, the dependency walk and remapping to the pointer templates it shares with the
 * other pointer arrays.
 */
#include "XSmallObjectPointerArray.h"

#include "XObjectArrayAlgorithms.h"

using namespace XObjectArrayAlgorithms;

void XSmallObjectPointerArray::Save(OXStateChunk* chunk) const { SavePointers(*this, chunk); }

void XSmallObjectPointerArray::Prepare(OXDependenciesContext& context) const { PreparePointers(*this, context); }

void XSmallObjectPointerArray::Remap(OXDependenciesContext& context) { RemapPointers(*this, context); }
