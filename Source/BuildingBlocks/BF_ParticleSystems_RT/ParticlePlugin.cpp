/*
 * Declares the particle blocks and their manager to the engine and registers the parameter types
 * they use. The host reads the plugin records and the block declarations from constant tables. The
 * manager's record carries InitParticleManager and ExitParticleManager, which create and delete
 * the manager for a context. Both walk the same type table, so what one registers the other
 * unregisters.
 */
#include "ParticlePlugin.h"

#include <new>

#include "BlockDeclaration.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "ParticleManager.h"
#include "ParticleSystemBlock.h"
#include "ParticleTypes.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* BlocksCategory = "BF_Particles";
constexpr const char* BrightFoldCategory = "BF_Particles/Brightfold";
constexpr const char* BrightFoldAuthor = "BrightFold";

// Two plugins in one library: the blocks, which need no start or end function, and the manager,
// whose pair sets up and clears each context.
const PluginInfoFields Infos[] = {
    { PARTICLE_BLOCKS_PLUGIN_GUID, "Particle Systems Building Blocks", LumivoreAuthorName,
      "Particle Systems Building Blocks", OX_PLUGIN_BUILDINGBLOCKS, nullptr, nullptr },
    { PARTICLE_MANAGER_GUID, "Particle Systems Manager", LumivoreAuthorName, "Particle Manager", OX_PLUGIN_MANAGER,
      InitParticleManager, ExitParticleManager },
};

// Fills in what the declarations share: version, prototype function, author GUID and the manager
// each block depends on. The values are positional and must keep the order of
// BlockDeclarationFields. A row that passes another author name still carries the common author
// GUID.
BlockDeclarationFields Block(const char* name, const char* description, OXGUID guid, OX_CLASSID compatible,
                             const char* category = BlocksCategory, const char* author = LumivoreAuthorName)
{
    return { name,          description,           category, guid, compatible, BlockDefaultVersion,
             CreateParticleSystemPrototype, LumivoreAuthorGuid, PARTICLE_MANAGER_GUID, author };
}

// The class a block can be applied to. Only the object and curve blocks ask for a class of their
// own; the other nine take Entity.
constexpr OX_CLASSID Entity = 33, Object = 41, Curve = 43;

// The eleven blocks in registration order; they differ only in the emitter
// their declaration selects.
const BlockDeclarationFields Declarations[] = {
    Block("Point Particle System", "Emits particles from a point", PointParticleSystemGuid, Entity),
    Block("LinearParticleSystem", "Emits particles from a line", LinearParticleSystemGuid, Entity),
    Block("PlanarParticleSystem", "Emits particles from a plan", PlanarParticleSystemGuid, Entity),
    Block("CubicParticleSystem", "Emits particles from inside a cube", CubicParticleSystemGuid, Entity),
    Block("DiscParticleSystem", "Emits particles from a disc", DiscParticleSystemGuid, Entity),
    Block("ObjectParticleSystem", "Emits particles from an object surface", ObjectParticleSystemGuid, Object),
    Block("CurveParticleSystem", "Emits particles from a curve", CurveParticleSystemGuid, Curve),
    Block("CylindricalParticleSystem", "Emits particles from a cylinder", CylindricalParticleSystemGuid, Entity),
    Block("SphericalParticleSystem", "Emits particles from a sphere", SphericalParticleSystemGuid, Entity),
    Block("BF_TimedependentPointParticlesystem", "Emits particles from a point and it's timedependent",
          TimeDependentParticleSystemGuid, Entity, BrightFoldCategory, BrightFoldAuthor),
    Block("BF WaveParticleSystem", "Emits particles from a point and set Orientation from the Offset vector",
          WaveParticleSystemGuid, Entity, BrightFoldCategory, BrightFoldAuthor),
};

// One parameter type to register; Kind decides how RegisterType reads the remaining fields.
struct TypeRow
{
    enum Kind { Enumeration, Flags, Structure } Kind;
    OXGUID Guid;
    const char* Name;
    // For enumerations and flags, pairs of name and value; for structures, the member names alone,
    // in the order of Members.
    const char* List;
    // Used by structures only. Five slots suit the largest, Tunnel Values; a structure with more
    // members needs a longer array.
    OXGUID Members[5];
    // False hides the type from the editors' lists, as InitParticleManager does for every row but
    // Loop Mode.
    bool Shown;
};

// Flag values are single bits that add up: 5 in Evolutions means Size and Texture. Both deflector
// structures bear the name "Deflectors", so only the GUID tells them apart. The order of structure
// members is also the order of the attribute defaults in ParticleManager.cpp: "1.0;1.0;100;FALSE"
// sets Response, Friction, Density and Smoothed Normal. Reordering members here would shift those
// defaults.
const TypeRow Types[] = {
    { TypeRow::Enumeration, OXTYPE_PARTICLERENDERING, "Particle Rendering",
      "Point=1,Line=2,Sprite=3,Object=4,Orientable Sprite=5,Radial Sprite=6,Fast Sprite=7,Comet=8", {}, false },
    { TypeRow::Enumeration, OXTYPE_LOOPMODE, "Loop Mode", "No Loop=0,Loop=1,To and Fro=2", {}, true },
    { TypeRow::Flags, OXTYPE_EVOLUTIONS, "Evolutions", "Size=1,Color=2,Texture=4", {}, false },
    { TypeRow::Flags, OXTYPE_VARIANCES, "Variances",
      "Speed=1,Angular Speed=2,Lifespan=4,Emission=8,Initial Size=16,Ending Size=32,Bounce=64,Weight=128,"
      "Surface=256,Initial Color=512,Ending Color=1024,Initial Texture=2048,Texture Speed=4096",
      {}, false },
    { TypeRow::Flags, OXTYPE_INTERACTORSMANAGING, "Particle Interactors Managing",
      "Gravity=1,Global Wind=2,Local Wind=4,Magnet=8,Vortex=16,Disruption Box=32,Atmosphere=64,Mutation Box=128,"
      "Tunnel=256,Projector=512",
      {}, false },
    { TypeRow::Flags, OXTYPE_DEFLECTORSMANAGING, "Particle Deflectors Managing",
      "Plane=1,Infinite Plane=2,Cylinder=4,Sphere=8,Box=16,Object=32,Outputs Impacts=64,Die On Impact=128", {},
      false },
    { TypeRow::Structure, OXTYPE_MUTATIONELEMENTS, "Mutation Elements", "Size,SizeSpeed,Color,ColorSpeed",
      { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_COLOR, OXTYPE_FLOAT }, false },
    { TypeRow::Structure, OXTYPE_TUNNELVALUES, "Tunnel Values",
      "Velocity,Radius,Attraction Shape,Attraction Speed,Attraction Direction",
      { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_FLOAT }, false },
    { TypeRow::Structure, OXTYPE_DEFLECTORS, "Deflectors", "Response,Friction,Density",
      { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_PERCENTAGE }, false },
    { TypeRow::Structure, OXTYPE_OBJECTDEFLECTORS, "Deflectors", "Response,Friction,Density,Smoothed Normal",
      { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_PERCENTAGE, OXTYPE_BOOL }, false },
};

void RegisterType(OXParameterManager& parameters, const TypeRow& type)
{
    switch (type.Kind) {
    case TypeRow::Enumeration:
        parameters.RegisterNewEnum(type.Guid, type.Name, type.List);
        break;
    case TypeRow::Flags:
        parameters.RegisterNewFlags(type.Guid, type.Name, type.List);
        break;
    case TypeRow::Structure: {
        XArray<OXGUID> members;
        // Slots that a row leaves out hold no valid GUID and are skipped, so the array is as long
        // as the list of names. Deflectors fills three of five slots and passes three members for
        // its three names.
        for (const OXGUID& member : type.Members)
            if (member.IsValid())
                members.PushBack(member);
        parameters.RegisterNewStructure(type.Guid, type.Name, type.List, members);
        break;
    }
    }
}

} // namespace

// Taken from the table itself, so a new row is counted without a change here.
int GetParticleInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetParticleInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

void RegisterParticleDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}

// Creates the context's manager, then registers the parameter types. The attribute types refer to
// these parameter types by GUID, but the manager's constructor doesn't register attributes; that
// waits for OnOXInit, so the manager can come first here.
OXERROR InitParticleManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    // The manager registers itself with the context, which owns it from then on.
    new (std::nothrow) ParticleManager(context);
    OXParameterManager* parameters = context->GetParameterManager();
    if (!parameters)
        return OX_OK;
    // A pass of its own, since the loop after it looks up descriptions that exist only once the
    // types are registered.
    for (const TypeRow& type : Types)
        RegisterType(*parameters, type);
    // Hidden from editors' lists of types; still the types of pins,
    // settings and attributes.
    for (const TypeRow& type : Types)
        if (!type.Shown)
            if (OXParameterTypeDesc* description = parameters->GetParameterTypeDescription(type.Guid))
                description->TypeFlags |= OX_PTYPE_HIDDEN;
    return OX_OK;
}

// Undoes InitParticleManager in the same order, manager first. Deleting it also deletes the
// emitters it still holds.
OXERROR ExitParticleManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    // Deletes through the base class, which relies on its virtual destructor. Without a manager
    // the pointer is null and delete does nothing.
    delete context->GetManagerByGuid(PARTICLE_MANAGER_GUID);
    if (OXParameterManager* parameters = context->GetParameterManager())
        for (const TypeRow& type : Types)
            parameters->UnRegisterParameterType(type.Guid);
    return OX_OK;
}
