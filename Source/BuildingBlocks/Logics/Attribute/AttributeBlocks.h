#pragma once
// The blocks that test whether an object carries an attribute and read its
// value, give an attribute and its value, take it away, and walk the
// objects carrying one; the obsolete forms name the object in a parameter.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareHasAttribute();
OXObjectDeclaration* DeclareObjectsWithAttributeIterator();
OXObjectDeclaration* DeclareRemoveAttribute();
OXObjectDeclaration* DeclareSetAttribute();
OXObjectDeclaration* DeclareHasAttributeObsolete();
OXObjectDeclaration* DeclareRemoveAttributeObsolete();
OXObjectDeclaration* DeclareSetAttributeObsolete();
