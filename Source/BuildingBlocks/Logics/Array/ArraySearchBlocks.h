#pragma once
// The blocks that search the target array, test a cell, count matches,
// iterate over its rows, find the highest, lowest and nearest values of a
// column, add up or multiply a column, and gather a group from the objects
// of the matching rows.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareRowSearch();
OXObjectDeclaration* DeclareTestCell();
OXObjectDeclaration* DeclareValueCount();
OXObjectDeclaration* DeclareArrayIterator();
OXObjectDeclaration* DeclareArrayIteratorIf();
OXObjectDeclaration* DeclareGetHighest();
OXObjectDeclaration* DeclareGetLowest();
OXObjectDeclaration* DeclareGetNearest();
OXObjectDeclaration* DeclareColumnSum();
OXObjectDeclaration* DeclareColumnProduct();
OXObjectDeclaration* DeclareCreateGroupFromArray();
