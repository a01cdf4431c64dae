#pragma once
// The library's one plug-in info, and the parameter and attribute types its
// init callback registers with each context: two enumerations authors see,
// four flags types and the unnamed group-and-mesh structure kept hidden,
// and the four attributes of the "Visuals FX" category that mark mirrored
// objects, shadow casters, depth-only objects and shadow receivers.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID VISUALS_PLUGIN_GUID(0x1A357E90, 0x30F82648);

constexpr OXGUID VISUALS_TYPE_TEXTALIGNMENT(0x11223FAF, 0x1A9315F9);
constexpr OXGUID VISUALS_TYPE_CURVERENDERING(0x4D236301, 0x5BE530BC);
constexpr OXGUID VISUALS_TYPE_SPRITEEDITION(0x11CB48A5, 0x47E5424B);
constexpr OXGUID VISUALS_TYPE_GENERALTIMESTATISTICS(0x0FE82E7C, 0x0098173F);
constexpr OXGUID VISUALS_TYPE_BEHAVIORALSTATISTICS(0x3B542289, 0x2F627ABB);
constexpr OXGUID VISUALS_TYPE_RENDERALSTATISTICS(0x54A578A6, 0x53F144D4);
// {"Group": "Filter", "Mesh": "Mesh"}, registered without a name.
constexpr OXGUID VISUALS_TYPE_GROUPMESH(0x7E3745C9, 0x79A84E4A);

constexpr const char* VisualsAttributeCategory = "Visuals FX";
constexpr const char* ReflectedObjectAttribute = "Reflected Object";
constexpr const char* PlanarShadowObjectAttribute = "Planar Shadow Object";
constexpr const char* ZBufferOnlyAttribute = "ZBuffer Only";
constexpr const char* ShadowCasterReceiverAttribute = "Shadow Caster Receiver";

int GetVisualsInfoCount();
// The same record for every index, refilled on each call.
OXPluginInfo* GetVisualsInfo(int index);

// The results of single registrations are not looked at: a type already
// registered keeps its first definition, an attribute name already known
// gets the category, default and callback again.
OXERROR VisualsInit(OXContext* context);
// Removes the seven types and the four attributes; the category stays.
OXERROR VisualsExit(OXContext* context);
