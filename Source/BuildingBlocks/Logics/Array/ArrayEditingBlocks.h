#pragma once
// The blocks that change the shape and order of the target array: columns
// inserted, removed and moved; rows moved, swapped, reversed, shuffled,
// sorted and made unique; whole columns computed; rows changed or removed
// where their cell passes a test.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareInsertColumn();
OXObjectDeclaration* DeclareRemoveColumn();
OXObjectDeclaration* DeclareMoveColumn();
OXObjectDeclaration* DeclareMoveRow();
OXObjectDeclaration* DeclareSwapRows();
OXObjectDeclaration* DeclareReverseOrder();
OXObjectDeclaration* DeclareShuffleOrder();
OXObjectDeclaration* DeclareSortRows();
OXObjectDeclaration* DeclareMakeRowsUnique();
OXObjectDeclaration* DeclareColumnTransform();
OXObjectDeclaration* DeclareColumnOperation();
OXObjectDeclaration* DeclareChangeValueIf();
OXObjectDeclaration* DeclareRemoveRowIf();
