#pragma once
// Typed look-ups of the context's objects by id.
#include "OXDefines.h"

class OXContext;
class OXMaterial;
class OXObject;
class OXTexture;

// Null when the object is missing or of another class.
OXTexture* TextureOf(OXContext* context, OX_ID id);
OXMaterial* MaterialOf(OXContext* context, OX_ID id);
