#pragma once
// The blocks that add objects to groups and take them out, fill a group
// with the objects of a class, empty it, walk it, combine groups and
// attribute sets into it, test membership and find the member nearest to
// a position.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareAddObjectToGroup();
OXObjectDeclaration* DeclareAddToGroup();
OXObjectDeclaration* DeclareFillGroupByClass();
OXObjectDeclaration* DeclareGroupOperator();
OXObjectDeclaration* DeclareGroupClear();
OXObjectDeclaration* DeclareGetNearestInGroup();
OXObjectDeclaration* DeclareGroupIterator();
OXObjectDeclaration* DeclareIsInGroup();
OXObjectDeclaration* DeclareRemoveFromGroup();
OXObjectDeclaration* DeclareRemoveObjectFromGroup();
