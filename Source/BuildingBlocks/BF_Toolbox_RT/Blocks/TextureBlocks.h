#pragma once
// Texture blocks of the toolbox: the file names of the textures in use into
// an array, every texture of the context into video memory, and a texture's
// alpha channel as grey written to a picture file.
#include "OXBehaviorPrototype.h"

OXERROR CreateListAllCurrentUsedTexturesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePreloadTexturesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSaveAlphaPrototype(OXBehaviorPrototype** prototype);
