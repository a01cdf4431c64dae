#pragma once
// A reader of movies, frame by frame. Its own operations follow the base ones in
// slot order; the plug-in manager only hands instances out.
#include "OXDataReader.h"

class OXMovieReader : public OXDataReader
{
};
