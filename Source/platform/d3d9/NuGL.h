#pragma once
// The OpenGL headers, for the files of this layer only: the core entry
// points up to 4.5 come straight from the GL dispatch library.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
