// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "NarrativesDeclarations.h"

namespace {

int NarrativesInfoCount() { return 1; }

} // namespace

const BlockLibraryExports ThisBlockLibrary{ NarrativesInfoCount, NarrativesPluginInfo, RegisterNarrativesDeclarations };
