#pragma once
// "BF_TextureSine": waves the texture coordinates of its target mesh
// around the ones it saved when it was attached, and puts those back when
// it is detached.
#include "OXBehaviorPrototype.h"

OXERROR CreateTextureSinePrototype(OXBehaviorPrototype** prototype);
