#pragma once
// The shell's permanent deletion of a folder tree.

namespace OxPlatform {

// Deletes a folder and everything in it for good. Symbolic links are
// removed as links and never followed, so nothing outside the tree is
// touched; a path that is itself a link loses only the link. False when
// the path is missing or anything in it could not be removed.
bool DeleteTree(const char* path);

} // namespace OxPlatform
