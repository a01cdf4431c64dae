#pragma once
// Allocation functions shared by every deliverable: one process heap, so a
// block allocated in one module may be released in another.
#include <cstddef>

void* mynew(size_t size);
void* mynewarray(size_t size);
void mydelete(void* block);
void mydeletearray(void* block);
void* NuNewAligned(size_t size, size_t alignment);
void NuDeleteAligned(void* block);
