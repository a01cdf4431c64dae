// The MIDI output library has no manager to offer yet: loading it only makes
// the one lock its players would share, and unloading it frees the lock.
#include "NuMutex.h"

namespace {

NuMutex* midiLock = nullptr;

__attribute__((constructor)) void AttachMidiOutLibrary() { midiLock = new NuMutex(); }

__attribute__((destructor)) void DetachMidiOutLibrary()
{
    delete midiLock;
    midiLock = nullptr;
}

} // namespace
