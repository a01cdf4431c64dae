#pragma once
// How "Scan String" cuts a text: at every occurrence of the delimiter, empty
// pieces (delimiters side by side, or at either end) skipped.
#include <functional>
#include <string_view>

// An empty delimiter cuts at single spaces.
constexpr std::string_view DefaultPieceDelimiter = " ";

// Hands each piece to take, in order, until take answers false; whether
// every piece was taken.
bool ForEachPiece(std::string_view text, std::string_view delimiter,
                  const std::function<bool(std::string_view)>& take);
