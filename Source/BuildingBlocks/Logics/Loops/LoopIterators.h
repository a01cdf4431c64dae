#pragma once
// The blocks that repeat part of a graph one step per "Loop In": a counter,
// a condition loop, and walks of a collection and of an entity hierarchy.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareCounter();
OXObjectDeclaration* DeclareWhile();
OXObjectDeclaration* DeclareCollectionIterator();
OXObjectDeclaration* DeclareHierarchyParser();
