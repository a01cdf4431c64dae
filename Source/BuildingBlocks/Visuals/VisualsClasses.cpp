/*
 * Casts an object to a material or texture after checking its class, giving null for null or
 * another class.
 */
#include "VisualsClasses.h"

#include "OXClassRegistry.h"
#include "OXMaterial.h"
#include "OXTexture.h"

OXMaterial* AsMaterial(OXObject* object)
{
    return object && OXIsChildClassOf(object, OXCID_MATERIAL) ? static_cast<OXMaterial*>(object) : nullptr;
}

OXTexture* AsTexture(OXObject* object)
{
    return object && OXIsChildClassOf(object, OXCID_TEXTURE) ? static_cast<OXTexture*>(object) : nullptr;
}
