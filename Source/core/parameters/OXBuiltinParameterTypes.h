#pragma once
// The GUIDs of the parameter types the core registers, and the callbacks
// that give them (and every declared enumeration, flags and structure type)
// their behaviour. Compositions store parameters by these GUIDs.
#include "OXDefines.h"

class OXContext;
class OXParameter;
class OXStateChunk;
struct OXParameterTypeDesc;

constexpr OXGUID OXTYPE_NONE(0x1CB10760, 0x419F50C5);
constexpr OXGUID OXTYPE_POINTER(0x50766059, 0x159D4BDE);
constexpr OXGUID OXTYPE_BUFFER(0x4D082C90, 0x0C8339A2);
constexpr OXGUID OXTYPE_COPYDEPENDENCIES(0x748D4E0D, 0x3BF7195B);
constexpr OXGUID OXTYPE_DELETEDEPENDENCIES(0x69590C80, 0x30B61630);
constexpr OXGUID OXTYPE_REPLACEDEPENDENCIES(0x7F2E61BD, 0x007D6890);
constexpr OXGUID OXTYPE_SAVEDEPENDENCIES(0x0C187C6F, 0x54F87691);
constexpr OXGUID OXTYPE_STATECHUNK(0x9FB5E33C, 0x134CB77E);
constexpr OXGUID OXTYPE_FLOAT(0x47884C3F, 0x432C2C20);
constexpr OXGUID OXTYPE_PERCENTAGE(0xF3C84B4E, 0x0FFACC34);
constexpr OXGUID OXTYPE_ANGLE(0x11262CF5, 0x30B0233A);
constexpr OXGUID OXTYPE_INT(0x5A5716FD, 0x44E276D7);
constexpr OXGUID OXTYPE_TIME(0x54B4422B, 0x730F0F4F);
constexpr OXGUID OXTYPE_BOOL(0x1AD52A8E, 0x5E741920);
constexpr OXGUID OXTYPE_STRING(0x6BD010E2, 0x115617EA);
constexpr OXGUID OXTYPE_VECTOR(0x48824EAE, 0x2FE47960);
constexpr OXGUID OXTYPE_QUATERNION(0x06C439EE, 0x45B50FC2);
constexpr OXGUID OXTYPE_EULERANGLES(0x13B01B3C, 0x1942583E);
constexpr OXGUID OXTYPE_RECT(0x7AB20D20, 0x693044A9);
constexpr OXGUID OXTYPE_2DVECTOR(0x4EFCB34A, 0x6079E42F);
constexpr OXGUID OXTYPE_MATRIX(0x643F046E, 0x65211B71);
constexpr OXGUID OXTYPE_COLOR(0x57D42FEE, 0x7CBB3B91);
constexpr OXGUID OXTYPE_BOX(0x668649C8, 0x283E2EE1);
constexpr OXGUID OXTYPE_COLLECTION(0x71DF7142, 0xC437133A);
constexpr OXGUID OXTYPE_MESSAGE(0x03881E12, 0x5BA34E2B);
constexpr OXGUID OXTYPE_ATTRIBUTE(0x3EA34EE9, 0x09FA5366);
constexpr OXGUID OXTYPE_2DCURVE(0x20AD345D, 0x1AFB25B1);
constexpr OXGUID OXTYPE_SCRIPT(0x7EA4176D, 0x1B405D30);
constexpr OXGUID OXTYPE_OBJECT(0x30EC20AB, 0x6DF6517D);
constexpr OXGUID OXTYPE_BEOBJECT(0x71D80779, 0x402F42F3);
constexpr OXGUID OXTYPE_GROUP(0x5C0F151B, 0x6F0547FD);
constexpr OXGUID OXTYPE_CLASSID(0x19644E43, 0x4D6F6123);
constexpr OXGUID OXTYPE_PARAMETERTYPE(0x34517DF5, 0x045E4965);
// Built-in enumerations.
constexpr OXGUID OXTYPE_DIRECTION(0x0286652D, 0x5EA709C2);
// The parent of every flags type; no type of this system registers it.
constexpr OXGUID OXTYPE_FLAGSPARENT(0x2B49245D, 0x582D60D6);

// Registry defaults for types registered without a copy callback.
void OXCopyParameterThroughChunk(OXParameter* destination, OXParameter* source);
void OXCopyParameterBySetValue(OXParameter* destination, OXParameter* source);

// Installed by the enumeration, flags and structure declarations.
int OXEnumStringFunction(OXParameter* parameter, char* text, int write);
int OXFlagsStringFunction(OXParameter* parameter, char* text, int write);
void OXCopyFirstWord(OXParameter* destination, OXParameter* source);
OXERROR OXStructCreateFunction(OXParameter* parameter);
void OXStructDeleteFunction(OXParameter* parameter);
void OXStructSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load);
void OXStructCopyFunction(OXParameter* destination, OXParameter* source);
int OXStructStringFunction(OXParameter* parameter, char* text, int write);

// An authoring host's editing hook for a declared type; null without its manager.
void* OXGetParameterEditorHook(OXContext* context, OXParameterTypeDesc* description);
