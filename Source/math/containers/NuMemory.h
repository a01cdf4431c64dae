#pragma once
// Allocation functions shared by every deliverable: one process heap, so a
// block allocated in one module may be released in another.
#include <cstddef>
#include <cstdint>

void* mynew(size_t size);
void* mynewarray(size_t size);
void mydelete(void* block);
void mydeletearray(void* block);
void* NuNewAligned(size_t size, size_t alignment);
void NuDeleteAligned(void* block);

// The most resident memory the process has held, in bytes; 0 when unknown.
uint64_t NuGetPeakMemoryUsage();
