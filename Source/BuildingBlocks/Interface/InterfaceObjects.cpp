#include "InterfaceObjects.h"

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXTexture.h"

OXTexture* TextureOf(OXObject* object)
{
    return object && OXIsChildClassOf(object, OXCID_TEXTURE) ? dynamic_cast<OXTexture*>(object) : nullptr;
}

OXTexture* TextureOf(OXContext* context, OX_ID id)
{
    return context && id ? TextureOf(context->GetObjectA(id)) : nullptr;
}

OXMaterial* MaterialOf(OXContext* context, OX_ID id)
{
    OXObject* object = context && id ? context->GetObjectA(id) : nullptr;
    return object && OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
}
