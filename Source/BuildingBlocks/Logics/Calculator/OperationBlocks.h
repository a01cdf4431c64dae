#pragma once
// The blocks that compute one value when their input fires: "Op" runs any
// registered parameter operation on its own inputs, "Mini Calculator"
// applies an arithmetic operator, "Identity" copies its inputs to its
// outputs, "Threshold" clamps a float and "Variation" compares a value with
// the one it saw before.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareIdentity();
OXObjectDeclaration* DeclareMiniCalculator();
OXObjectDeclaration* DeclareOp();
OXObjectDeclaration* DeclareThreshold();
OXObjectDeclaration* DeclareVariation();
