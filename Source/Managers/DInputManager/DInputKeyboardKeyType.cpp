/*
 * Adds a parameter type that stores a key code as an integer and lets the input manager translate
 * between code and key name. Registration hands KeyboardKeyText to the parameter manager as the
 * string function, which serves both directions through its write argument. The input manager is
 * looked up on each call; without one a conversion returns 0 and leaves the parameter unchanged.
 */
#include "DInputKeyboardKeyType.h"

#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"

#include <cstring>

namespace {

OXInputManager* InputManagerOf(OXParameter* parameter)
{
    OXContext* context = parameter->GetOXContext();
    return context ? static_cast<OXInputManager*>(context->GetManagerByGuid(INPUT_MANAGER_GUID)) : nullptr;
}

} // namespace

int KeyboardKeyText(OXParameter* parameter, char* text, int write)
{
    if (!parameter)
        return 0;
    OXInputManager* manager = InputManagerOf(parameter);
    if (!manager)
        return 0;
    if (!write) {
        int key = 0;
        parameter->GetValue(&key);
        char name[32] = "";
        const int size = manager->GetKeyName(static_cast<unsigned>(key), name);
        if (size <= 1)
            return 0;
        // The size counts the terminating zero, so a two-letter name copies three bytes. The
        // caller's buffer must have that room, and a first call with a null text tells how much.
        if (text)
            std::memcpy(text, name, static_cast<size_t>(size));
        return size;
    }
    if (!text)
        return 0;
    const int key = text[0] ? static_cast<int>(manager->GetKeyFromName(text)) : 0;
    parameter->SetValue(&key);
    return 0;
}

OXERROR RegisterKeyboardKeyType(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OXERR_INVALIDPARAMETER;
    OXParameterTypeDesc description;
    description.TypeName = "Keyboard Key";
    description.TypeGuid = OXTYPE_KEYBOARDKEY;
    description.ParentGuid = OXTYPE_INT;
    description.Registered = 1;
    description.DefaultSize = sizeof(int32_t);
    description.StringFunction = KeyboardKeyText;
    return parameters->RegisterParameterType(&description);
}

void UnRegisterKeyboardKeyType(OXContext* context)
{
    if (OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr)
        parameters->UnRegisterParameterType(OXTYPE_KEYBOARDKEY);
}
