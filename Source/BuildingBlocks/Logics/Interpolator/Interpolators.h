#pragma once
// The blocks that blend two values A and B by a percentage: "Interpolator",
// which follows the type of its output, the older blocks fixed to one type,
// and "Interpolator Object Orientation", which blends the orientations of
// two entities.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareInterpolator();
OXObjectDeclaration* DeclareInterpolatorColor();
OXObjectDeclaration* DeclareInterpolatorFloat();
OXObjectDeclaration* DeclareInterpolatorHsvColor();
OXObjectDeclaration* DeclareInterpolatorInt();
OXObjectDeclaration* DeclareInterpolatorMatrix();
OXObjectDeclaration* DeclareInterpolatorObjectOrientation();
OXObjectDeclaration* DeclareInterpolatorVector();
