#pragma once
// The blocks that choose an output by a test: a comparison of two values,
// the distance between two entities against a range, an obstacle on the
// segment between two entities, and whether an entity is in view.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareIsInViewFrustum();
OXObjectDeclaration* DeclareObjectBetween();
OXObjectDeclaration* DeclareProximity();
OXObjectDeclaration* DeclareTest();
