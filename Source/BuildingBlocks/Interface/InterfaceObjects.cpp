/*
 * Looks objects up by id and narrows their type; a null context or zero id gives null, and
 * MaterialOf needs both the engine's class test and the C++ cast to succeed.
 */
#include "InterfaceObjects.h"

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXTexture.h"
#include "ObjectClasses.h"

OXTexture* TextureOf(OXContext* context, OX_ID id)
{
    return context && id ? AsTexture(context->GetObjectA(id)) : nullptr;
}

OXMaterial* MaterialOf(OXContext* context, OX_ID id)
{
    OXObject* object = context && id ? context->GetObjectA(id) : nullptr;
    return object && OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
}
