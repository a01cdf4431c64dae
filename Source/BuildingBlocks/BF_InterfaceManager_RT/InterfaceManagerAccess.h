#pragma once
// What the library's blocks need beside the block access: their author and
// categories, the manager found anew on each run, inputs read as their
// source holds them, and the command messages to the player's windows.
#include <cstddef>
#include <cstdint>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"

class InterfaceManager;
class OXContext;

constexpr const char* InterfaceAuthorName = "Brightfold";
constexpr const char* InterfaceGeneralCategory = "BF InterfaceManager/General";
constexpr const char* InterfaceDisplayCategory = "BF InterfaceManager/Display";
constexpr const char* InterfaceRegistryCategory = "BF InterfaceManager/Registry";
constexpr const char* InterfaceGameInfoCategory = "BF InterfaceManager/GameInfo Behaviors";
constexpr const char* InterfaceLevelInfoCategory = "BF InterfaceManager/LevelInfo Behaviors";

InterfaceManager* FindInterfaceManager(OXContext* context);

// Copies at most size bytes of the input's value into buffer (which keeps
// what it held beyond them) and returns how many; -1, buffer unchanged,
// without a source.
int ReadInputBytes(const BlockAccess& block, int index, void* buffer, size_t size);
// The input's text: null without a source, empty when the source holds no
// terminated text.
const char* SourceText(const BlockAccess& block, int index);

// The player handles the messages of both windows with one procedure.
void PostToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Nothing is posted without a render context.
void PostToRenderWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam);
