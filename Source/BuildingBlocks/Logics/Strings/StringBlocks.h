#pragma once
// The blocks that build a text from values with formats, cut a part out of
// a text, read a text file whole, reverse a text and split one into values.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareCreateString();
OXObjectDeclaration* DeclareScanString();
OXObjectDeclaration* DeclareGetSubString();
OXObjectDeclaration* DeclareLoadString();
OXObjectDeclaration* DeclareReverseString();
