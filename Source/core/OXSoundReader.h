#pragma once
// A reader of sounds, decoded block by block. Its own operations follow the base ones in
// slot order; the plug-in manager only hands instances out.
#include "OXDataReader.h"

class OXSoundReader : public OXDataReader
{
};
