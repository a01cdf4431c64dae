#pragma once
// The record handed to every building-block function, kept inside each
// context and refilled before each call.
#include <cstdint>

class OXBehavior;
class OXContext;
class OXLevel;
class OXScene;
class OXRenderContext;
class OXParameterManager;
class OXMessageManager;
class OXAttributeManager;
class OXTimeManager;

struct OXBehaviorContext
{
    OXBehavior* Behavior = nullptr;
    float DeltaTime = 0.0f; // milliseconds
    OXContext* Context = nullptr;
    OXLevel* CurrentLevel = nullptr;
    OXScene* CurrentScene = nullptr;
    OXScene* PreviousScene = nullptr;
    OXRenderContext* CurrentRenderContext = nullptr;
    OXParameterManager* ParameterManager = nullptr;
    OXMessageManager* MessageManager = nullptr;
    OXAttributeManager* AttributeManager = nullptr;
    OXTimeManager* TimeManager = nullptr;
    uint32_t CallbackMessage = 0;
    void* CallbackArg = nullptr;
};

// What block functions and OXBehavior::Execute answer. Only bit 0 of a
// function's result is read by the engine: set, the block stays active.
enum BehaviorResult : int {
    OXBR_OK = 0,
    OXBR_ACTIVATENEXTFRAME = 1,
    OXBR_INFINITELOOP = 8,
    OXBR_NOFUNCTION = 0xA000,
    OXBR_CONTEXTERROR = 0xA002,
    OXBR_TARGETERROR = 0xA004,
    OXBR_PARAMETERERROR = 0xA008,
};

// Messages of the block callback protocol.
enum BehaviorCallbackMessage : uint32_t {
    OXCB_PRESAVE = 1,
    OXCB_ATTACH = 3,
    OXCB_DETACH = 4,
    OXCB_PAUSE = 5,
    OXCB_RESUME = 6,
    OXCB_RESET = 9,
    OXCB_POSTSAVE = 10,
    OXCB_LOAD = 11,
    OXCB_EDITED = 12,
    OXCB_SETTINGSEDITED = 13,
    OXCB_READSTATE = 14,
    OXCB_NEWSCENE = 15,
    OXCB_ACTIVATESCRIPT = 16,
    OXCB_DEACTIVATESCRIPT = 17,
    // Messages from here on are never delivered.
    OXCB_MESSAGECOUNT = 19,
};

// The bit of a block's callback mask that lets a message through; 0 for
// messages that are never delivered. Reset and ReadState share 0x1000.
constexpr uint32_t OXBehaviorCallbackMaskBit(uint32_t message)
{
    constexpr uint32_t bits[OXCB_MESSAGECOUNT] = { 0,     0x1,   0x2,    0x4,   0x8,   0x10,   0x20,
                                                   0x40,  0,     0x1000, 0x100, 0x200, 0x400,  0x800,
                                                   0x1000, 0x2000, 0x4000, 0x8000, 0x10000 };
    return message < OXCB_MESSAGECOUNT ? bits[message] : 0;
}
