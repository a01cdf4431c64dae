#pragma once
// "3D Entity Fill" and "Fill Layer": blocks that write many squares at once.
class OXObjectDeclaration;

OXObjectDeclaration* Declare3DEntityFill();
OXObjectDeclaration* DeclareFillLayer();
