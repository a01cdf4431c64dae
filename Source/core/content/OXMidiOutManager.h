#pragma once
// The manager through which MIDI sounds play. Nothing in this system
// registers one; a MIDI sound only forwards to it with the handle it gave.
// The operations keep the slot order MIDI sounds call them in; the reserved
// slots hold places MIDI sounds never call.
#include <cstdint>

#include "OXBaseManager.h"

constexpr OXGUID MIDI_MANAGER_GUID(0x594154A6, 0);

class OXMidiOutManager : public OXBaseManager
{
public:
    OXMidiOutManager(OXContext* context, const char* name) : OXBaseManager(context, MIDI_MANAGER_GUID, name) {}

    virtual void* CreateMidiHandle(void* mainWindow) = 0;
    virtual void DeleteMidiHandle(void* handle) = 0;
    virtual int SetFileName(void* handle, const char* resolvedFileName) = 0;
    virtual int ReservedSlot33() { return 0; }
    virtual int Play(void* handle) = 0;
    virtual int Resume(void* handle, int flag) = 0;
    virtual int Stop(void* handle) = 0;
    virtual int Pause(void* handle, int flag) = 0;
    virtual int IsPlaying(void* handle) = 0;
    virtual int IsPaused(void* handle) = 0;
    virtual int ReservedSlot40() { return 0; }
    virtual int ReservedSlot41() { return 0; }
    virtual int ReservedSlot42() { return 0; }
    virtual void GetRawPosition(void* handle, uint32_t* rawPosition) = 0;
    virtual int ReservedSlot44() { return 0; }
    virtual uint32_t ConvertPosition(void* handle, uint32_t rawPosition) = 0;
};
