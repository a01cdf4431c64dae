// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "GravityDeclarations.h"
#include "PluginInfoRecord.h"

namespace {

int GravityInfoCount() { return 1; }

// The library has one info, whatever the index.
const PluginInfoFields Info[] = { { OXGUID(0, 0), "Gravity Buildingblocks", "Brightfold", "Gravity Buildingblocks",
                                    OX_PLUGIN_BUILDINGBLOCKS } };

OXPluginInfo* GravityInfo(int index) { return PluginInfoOf<Info>(index, InfoIndexRule::SameForAll); }

} // namespace

const BlockLibraryExports ThisBlockLibrary{ GravityInfoCount, GravityInfo, RegisterGravityDeclarations };
