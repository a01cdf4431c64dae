#pragma once
// The blocks that read and write cells, rows and column names of the target
// array, find rows by its key column, add and remove rows and empty it.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareGetCell();
OXObjectDeclaration* DeclareSetCell();
OXObjectDeclaration* DeclareGetRow();
OXObjectDeclaration* DeclareSetRow();
OXObjectDeclaration* DeclareAddRow();
OXObjectDeclaration* DeclareGetKeyRow();
OXObjectDeclaration* DeclareSetKeyRow();
OXObjectDeclaration* DeclareRemoveKeyRow();
OXObjectDeclaration* DeclareRemoveRow();
OXObjectDeclaration* DeclareGetColumnName();
OXObjectDeclaration* DeclareClearArray();
