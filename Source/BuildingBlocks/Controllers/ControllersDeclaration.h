#pragma once
// How each block of the library declares itself: a behaviour by the
// library's author, for behavioural objects, needing the input manager; its
// prototype made with the pins, parameters, flags, function and callback.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"

class OXObjectDeclaration;

constexpr const char* ControllersJoystickCategory = "Controllers/Joystick";
constexpr const char* ControllersKeyboardCategory = "Controllers/Keyboard";
constexpr const char* ControllersMouseCategory = "Controllers/Mouse";

OXObjectDeclaration* DeclareControllersBlock(const char* name, const char* description, const char* category,
                                             OXGUID guid, OXPrototypeCreateFunction createPrototype,
                                             uint32_t version = 0x00010000);

// Creates the prototype, lets declare add its pins and parameters, and
// stores it; OXERR_OUTOFMEMORY when it cannot be created. Of the behaviour
// flags the run time reads only 0x40000 (targetable); the others are an
// authoring host's (variable pins, pins the callback makes).
template <class Declare>
OXERROR MakeControllersPrototype(OXBehaviorPrototype** result, const char* name, uint32_t behaviorFlags,
                                 OXBehaviorFunction function, OXBehaviorCallback callback, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    declare(*prototype);
    prototype->SetFlags(1);
    prototype->SetBehaviorFlags(behaviorFlags);
    prototype->SetFunction(function);
    if (callback)
        prototype->SetBehaviorCallbackFct(callback, 0xFFFFFFFF, nullptr);
    *result = prototype;
    return OX_OK;
}

// Inputs "On" and "Off", the pins of the blocks that run until switched off.
void DeclareOnOff(OXBehaviorPrototype& prototype);
