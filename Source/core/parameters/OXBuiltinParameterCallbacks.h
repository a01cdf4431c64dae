/*
 * Declares the functions that give built-in parameter types their behaviour: creating, deleting,
 * copying, checking, saving and loading, and text. The type table stores them as function
 * pointers, so their signatures must match the callback types of its fields. A type that needs no
 * callback of some kind has null in that slot, and several types can share one function, as the
 * dependencies sets do.
 */
#pragma once
// The callbacks of the built-in value types, by family; the registration
// of the built-in types installs them.
#include "OXBuiltinParameterTypes.h"

class OXStateChunk;

// Text forms of the value types.
int OXIntegerStringFunction(OXParameter* parameter, char* text, int write);
int OXFloatStringFunction(OXParameter* parameter, char* text, int write);
// Percentage, Angle and Time have Float as parent type, yet each brings its own text form.
int OXPercentageStringFunction(OXParameter* parameter, char* text, int write);
int OXAngleStringFunction(OXParameter* parameter, char* text, int write);
int OXTimeStringFunction(OXParameter* parameter, char* text, int write);
int OXBoolStringFunction(OXParameter* parameter, char* text, int write);
int OXStringStringFunction(OXParameter* parameter, char* text, int write);
int OXVectorStringFunction(OXParameter* parameter, char* text, int write);
int OX2DVectorStringFunction(OXParameter* parameter, char* text, int write);
int OXQuaternionStringFunction(OXParameter* parameter, char* text, int write);
// Euler Angles have Vector as parent type but not its text form.
int OXEulerAnglesStringFunction(OXParameter* parameter, char* text, int write);
int OXRectStringFunction(OXParameter* parameter, char* text, int write);
int OXMatrixStringFunction(OXParameter* parameter, char* text, int write);
int OXColorStringFunction(OXParameter* parameter, char* text, int write);
int OXBoxStringFunction(OXParameter* parameter, char* text, int write);
int OXMessageStringFunction(OXParameter* parameter, char* text, int write);
int OXAttributeStringFunction(OXParameter* parameter, char* text, int write);
int OXCollectionStringFunction(OXParameter* parameter, char* text, int write);
// Serves Script and the types registered for object classes.
int OXObjectStringFunction(OXParameter* parameter, char* text, int write);

// Direct copies that run no operation and notify no one.
void OXCopyBySize(OXParameter* destination, OXParameter* source);
// Installed for Pointer; Buffer and String copy through OXCopyParameterBySetValue instead.
void OXCopyNothing(OXParameter* destination, OXParameter* source);

OXERROR OXMatrixCreateFunction(OXParameter* parameter);
// The chunk is passed as a pointer to a pointer, so a callback can hand one back to the caller.
void OXPointerSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);
// Set on the Registered Parameter type after its registration as an enumeration, not through the
// table.
OXERROR OXRegisteredParameterCreateFunction(OXParameter* parameter);

// Object references ("Script" and the class types).
void OXObjectCheckFunction(OXParameter* parameter);

// Dependencies sets (types 3 to 6).
OXERROR OXDependenciesCreateFunction(OXParameter* parameter);
void OXDependenciesDeleteFunction(OXParameter* parameter);
void OXDependenciesCopyFunction(OXParameter* destination, OXParameter* source);
void OXDependenciesSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);

// "State Chunk".
OXERROR OXStateChunkCreateFunction(OXParameter* parameter);
void OXStateChunkDeleteFunction(OXParameter* parameter);
void OXStateChunkCopyFunction(OXParameter* destination, OXParameter* source);
void OXStateChunkSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);

// "Collection".
OXERROR OXCollectionCreateFunction(OXParameter* parameter);
void OXCollectionDeleteFunction(OXParameter* parameter);
// In the table of value types only Collection and Script have a check callback.
void OXCollectionCheckFunction(OXParameter* parameter);
void OXCollectionCopyFunction(OXParameter* destination, OXParameter* source);
void OXCollectionSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);

// "2D Curve".
OXERROR OXCurveCreateFunction(OXParameter* parameter);
void OXCurveDeleteFunction(OXParameter* parameter);
void OXCurveCopyFunction(OXParameter* destination, OXParameter* source);
void OXCurveSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);
