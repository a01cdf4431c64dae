// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "CharactersDeclarations.h"
#include "CharactersPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetCharactersInfoCount, GetCharactersInfo, RegisterCharactersDeclarations };
