#pragma once
// The blocks that drive a float from A to B over loop steps or over time:
// linearly, along a 2D curve or along gradient noise, and the one that walks
// a 2D curve in fixed increments.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareBezierProgression();
OXObjectDeclaration* DeclareIBCQ();
OXObjectDeclaration* DeclareLinearProgression();
OXObjectDeclaration* DeclareNoiseProgression();
