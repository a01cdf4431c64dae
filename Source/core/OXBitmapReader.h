#pragma once
// A reader of pictures. Its own operations follow the base ones in
// slot order; the plug-in manager only hands instances out.
#include "OXDataReader.h"

class OXBitmapReader : public OXDataReader
{
};
