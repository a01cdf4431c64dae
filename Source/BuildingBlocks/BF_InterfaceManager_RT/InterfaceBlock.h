#pragma once
// What the library's blocks share: their prototype frame, the manager found
// anew on each run, reading inputs no wider than the caller's buffer, and
// the command messages to the player's windows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXErrors.h"
#include "XArray.h"

class InterfaceManager;
class OXObjectDeclaration;
class OXContext;

constexpr const char* InterfaceAuthorName = "Brightfold";
constexpr const char* InterfaceGeneralCategory = "BF InterfaceManager/General";
constexpr const char* InterfaceDisplayCategory = "BF InterfaceManager/Display";
constexpr const char* InterfaceRegistryCategory = "BF InterfaceManager/Registry";
constexpr const char* InterfaceGameInfoCategory = "BF InterfaceManager/GameInfo Behaviors";
constexpr const char* InterfaceLevelInfoCategory = "BF InterfaceManager/LevelInfo Behaviors";

// Creates the prototype of the name with its input "In", lets declare add
// the rest and sets the function and the library's prototype flags. -6
// without a prototype.
template <class Declare>
OXERROR MakeInterfacePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                               Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    declare(*prototype);
    prototype->SetFunction(function);
    prototype->SetFlags(1);
    *result = prototype;
    return OX_OK;
}

// Appends a declaration in the library's frame.
void StoreInterfaceDeclaration(XArray<OXObjectDeclaration*>* declarations, const char* name, const char* description,
                               const char* category, OXGUID guid, OXPrototypeCreateFunction create);

InterfaceManager* FindInterfaceManager(OXContext* context);

// Copies at most size bytes of the input's value into buffer (which keeps
// what it held beyond them) and returns how many; -1, buffer unchanged,
// without a source.
int ReadInputBytes(OXBehavior& block, int index, void* buffer, size_t size);
inline bool ReadInput(OXBehavior& block, int index, void* buffer, size_t size)
{
    return ReadInputBytes(block, index, buffer, size) >= 0;
}
template <class T>
T ReadInput(OXBehavior& block, int index, T fallback)
{
    T value{};
    return ReadInput(block, index, &value, sizeof(T)) ? value : fallback;
}
// The input's text; null without a source.
const char* ReadText(OXBehavior& block, int index);
// The text, empty without a source, cut to limit characters.
std::string ReadTextOrEmpty(OXBehavior& block, int index, size_t limit = std::string::npos);
void WriteText(OXBehavior& block, int index, const char* text);

// The player handles the messages of both windows with one procedure.
void PostToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Nothing is posted without a render context.
void PostToRenderWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
