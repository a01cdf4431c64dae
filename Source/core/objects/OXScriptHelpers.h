#pragma once
// Moving scripts and copying attributes between behavioural objects.
#include "OXDefines.h"

class OXBeObject;
class OXBehavior;
class OXContext;

// 0; -1 when an argument is null. A script the target refuses stays with
// the source.
int OXMoveScript(OXBeObject* source, OXBeObject* target, OXBehavior* script);
// Moves every script the source owns; 0, or -1 when either object is null.
int OXMoveAllScripts(OXBeObject* source, OXBeObject* target);
// 0; -1 for a null object; -17 at the first attribute the target already
// has (those before it stay copied); -4 when the target refuses one.
int OXCopyAllAttributes(OXBeObject* source, OXBeObject* target);
// Output parameters holding objects of the class (or, with 'derived', of
// classes derived from it) that refer to the old id refer to the new one.
void OXRemapObjectParameterValue(OXContext* context, OX_ID oldId, OX_ID newId, OX_CLASSID classId, int derived = 0);
