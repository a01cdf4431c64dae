#pragma once
// Private copies of meshes that blocks make for themselves: copied without
// dependencies, never shown to the interface nor saved.
class OXContext;
class OXMesh;

// The copy, or null when it cannot be made; suffix may be null.
OXMesh* CopyPrivateMesh(OXContext* context, OXMesh* source, const char* suffix);
