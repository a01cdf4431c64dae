#pragma once
// "Calculator": evaluates an author's expression over its input parameters
// into "x", compiling it again whenever its text changes.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareCalculator();
