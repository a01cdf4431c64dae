#pragma once
// The path-finding blocks: "Grid Path Init" builds the path graph, "Grid
// Path Solver" solves a path for its target over several frames and hands
// it out as a path ID, a list of points or a curve, and "Character Grid
// Path Follow" walks a character along a path ID.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareGridPathInit();
OXObjectDeclaration* DeclareGridPathSolver();
OXObjectDeclaration* DeclareCharacterGridPathFollow();
