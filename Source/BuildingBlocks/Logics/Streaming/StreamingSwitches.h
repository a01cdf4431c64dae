#pragma once
// The blocks that choose which outputs the activation stream leaves by, and
// the one that routes a parameter value instead.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareAllButOne();
OXObjectDeclaration* DeclareBinarySwitch();
OXObjectDeclaration* DeclareNop();
OXObjectDeclaration* DeclareParameterSelector();
OXObjectDeclaration* DeclareSwitchOnParameter();
OXObjectDeclaration* DeclareRandomSwitch();
OXObjectDeclaration* DeclareSequencer();
OXObjectDeclaration* DeclarePriority();
OXObjectDeclaration* DeclareOneAtATime();
