// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "SoundsDeclarations.h"

namespace {

int SoundsInfoCount() { return 1; }

} // namespace

const BlockLibraryExports ThisBlockLibrary{ SoundsInfoCount, SoundsPluginInfo, RegisterSoundsDeclarations };
