#pragma once
// The blocks that depend on time or chance: "Get Delta Time" gives the
// frame's duration, "Per Second" turns speeds into one frame's progression,
// and "Random" draws a value between two limits of its output's type.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareGetDeltaTime();
OXObjectDeclaration* DeclarePerSecond();
OXObjectDeclaration* DeclareRandom();
