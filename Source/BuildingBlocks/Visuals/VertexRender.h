#pragma once
// "Vertex Render": a 3D object drawn as one camera-facing square of light
// per vertex of its current mesh, added to the image with a material the
// block makes for itself ("MLMaterial"), optionally tinted by the vertex
// colours and sized by the vertex weights. The squares follow whatever
// moves the mesh's vertices, since they are built anew every frame.
#include "OXBehaviorPrototype.h"

class OXRenderContext;
class OXRenderObject;

constexpr const char* VertexRenderMaterialName = "MLMaterial";

OXERROR CreateVertexRenderPrototype(OXBehaviorPrototype** result);

// The object render callback; the argument names the behaviour by id. One
// triangle-list draw of 4 vertices and 6 indices a vertex, in batches of at
// most 65,532 vertices.
void DrawVertexRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument);
