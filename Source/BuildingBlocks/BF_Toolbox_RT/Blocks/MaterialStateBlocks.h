#pragma once
// The toolbox blocks on materials, textures and the render context:
// "BF_Set Material Values" copies every setting of a material into its
// target, "BF_SetMipMapping" switches a material's texture to mipmaps with
// given filters, "BF_TextureInfo" reports texture memory use, "BF_SetFSAA"
// switches antialiasing and "BF_ViewFrustumClipping" hides the 3D
// entities a camera does not see.
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXMaterial;
struct OXRenderDriverDesc;

OXERROR CreateSetMaterialValuesPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetMipMappingPrototype(OXBehaviorPrototype** result);
OXERROR CreateTextureInfoPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetFSAAPrototype(OXBehaviorPrototype** result);
OXERROR CreateViewFrustumClippingPrototype(OXBehaviorPrototype** result);

// Every setting of the source, its main texture included, into the target.
void CopyMaterialValues(OXMaterial& target, OXMaterial& source);

// The video memory a driver describes, in megabytes; 0 without a driver.
int VideoMemoryMegabytes(const OXRenderDriverDesc* driver);
