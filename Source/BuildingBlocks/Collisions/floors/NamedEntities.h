#pragma once
// The 3D entities of a level whose name holds a substring (case-sensitive;
// an empty or null substring takes every named entity), as the floor and
// collision managers declare them by name.
#include <vector>

class OX3dEntity;
class OXLevel;

// A copy: declaring the entities may change the level's list.
std::vector<OX3dEntity*> NamedEntities(OXLevel& level, const char* substring);
