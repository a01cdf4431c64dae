#pragma once
// "Sprite Movie Player" steps a sprite through a range of its slots at the
// rate a duration sets (the slot players' shared playing); "Sprite Multi
// Angle" stands in for a 3D entity with a 3D sprite ("MultiSprite", with
// its material "MultiMaterial") that turns about its vertical axis towards
// the viewer and shows, of its pictures, the one taken from the side the
// viewer looks from, optionally mirroring the pictures of half a turn.
#include "OXBehaviorPrototype.h"

OXERROR CreateSpriteMoviePlayerPrototype(OXBehaviorPrototype** result);
OXERROR CreateSpriteMultiAnglePrototype(OXBehaviorPrototype** result);

constexpr const char* MultiAngleSpriteName = "MultiSprite";
constexpr const char* MultiAngleMaterialName = "MultiMaterial";

// The picture shown from the view angle (0 to 2 pi) out of the count, and
// whether it is shown flipped left to right; an angle of a full turn shows
// the last sector's picture.
struct MultiAnglePicture
{
    int Index = 0;
    bool Mirrored = false;
};
MultiAnglePicture MultiAnglePictureFor(float angle, int pictureCount, bool mirroring);
