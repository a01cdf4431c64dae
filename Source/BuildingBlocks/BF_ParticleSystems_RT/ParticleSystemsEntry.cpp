// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "ParticlePlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetParticleInfoCount, GetParticleInfo, RegisterParticleDeclarations };
