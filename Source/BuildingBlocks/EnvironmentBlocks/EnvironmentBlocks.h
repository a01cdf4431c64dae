#pragma once
// The prototypes of the environment library's blocks: the background, fog
// and ambient light setters and the three boxes around the camera.
#include "OXBehaviorPrototype.h"

OXERROR CreateSetBackgroundImagePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetBackgroundMaterialPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetBackgroundColorPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetFogPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetAmbientLightColorPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateSkyAroundPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCloudsAroundPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSkyAroundCubeMapPrototype(OXBehaviorPrototype** prototype);
