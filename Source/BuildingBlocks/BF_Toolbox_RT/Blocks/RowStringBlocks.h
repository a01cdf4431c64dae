#pragma once
// A row search in a data array by a key of the column's type, a string cut
// into pieces at a delimiter, and a value written back into the parameter
// that feeds an input.
#include <string>
#include <vector>

#include "OXBehaviorPrototype.h"

OXERROR CreateSearchRowPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSplitStringPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateWriteBackPrototype(OXBehaviorPrototype** prototype);

// The pieces of the text between the delimiters, empty ones skipped, for
// that many outputs: once a piece finds no output the rest of the text from
// that piece on is one more piece. The count includes every piece, those
// without an output too.
struct SplitPieces
{
    std::vector<std::string> Pieces;
    int Count = 0;
};
SplitPieces SplitText(const std::string& text, const std::string& delimiter, int outputs);
