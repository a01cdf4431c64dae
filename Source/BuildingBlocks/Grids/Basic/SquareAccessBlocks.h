#pragma once
// "Get Square From 3D Pos", "Set Square From 3D Pos" and "Set Grid
// Priority": blocks that read or write one square, or one grid.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareGetSquareFrom3DPos();
OXObjectDeclaration* DeclareSetSquareFrom3DPos();
OXObjectDeclaration* DeclareSetGridPriority();
