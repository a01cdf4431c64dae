#include "GridPathManager.h"

OXERROR GridPathManager::Process() { return OX_OK; }

OXERROR GridPathManager::SequenceToBeDeleted(OX_ID*, int) { return OX_OK; }
