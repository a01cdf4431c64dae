/*
 * Searches forward for the delimiter and hands out views into the caller's text, which must stay
 * unchanged during the walk.
 */
#include "StringPieces.h"

bool ForEachPiece(std::string_view text, std::string_view delimiter,
                  const std::function<bool(std::string_view)>& take)
{
    if (delimiter.empty())
        delimiter = DefaultPieceDelimiter;
    size_t position = 0;
    while (position < text.size()) {
        size_t found = text.find(delimiter, position);
        if (found == std::string_view::npos)
            found = text.size();
        if (found > position && !take(text.substr(position, found - position)))
            return false;
        // After the last piece this lands beyond the text and ends the loop.
        position = found + delimiter.size();
    }
    return true;
}
