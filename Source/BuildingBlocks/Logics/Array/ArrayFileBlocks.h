#pragma once
// The blocks that load the target array from a tab-separated text file and
// save columns of it to one.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareArrayLoad();
OXObjectDeclaration* DeclareArraySave();
