/*
 * Stores an ordinary value or, in the myself form, an object id derived from the owner. The write
 * paths test the myself flag and refuse before reaching the base class, so that form gets its id
 * from SetAsMyselfParameter. That method runs again when the owner is set or a chunk with the
 * myself mark is loaded. Saving writes just a mark for this form, since type and id are rebuilt
 * from the owner.
 */
#include "OXParameterLocal.h"

#include <cstring>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXStateChunk.h"

OX_CLASSID OXParameterLocal::m_ClassID = 45;

namespace {

// Save writes these marks and Load seeks them, so changing either value would leave the state kept
// in existing chunks unrecognised.
constexpr uint32_t MyselfIdentifier = 0x200;
constexpr uint32_t SettingIdentifier = 0x400;

} // namespace

OXParameterLocal::OXParameterLocal(OXContext* context, const char* name, int type) : OXParameter(context, name, type)
{
}

OXParameterLocal::~OXParameterLocal() = default;

OX_CLASSID OXParameterLocal::GetClassID() { return m_ClassID; }

OXERROR OXParameterLocal::SetValue(const void* buffer, int size)
{
    if (IsMyselfParameter())
        return OXERR_INVALIDPARAMETER;
    return OXParameter::SetValue(buffer, size);
}

OXERROR OXParameterLocal::CopyValue(OXParameter* source, int update)
{
    if (IsMyselfParameter())
        return OXERR_INVALIDPARAMETER;
    return OXParameter::CopyValue(source, update);
}

void* OXParameterLocal::GetWriteDataPtr() { return IsMyselfParameter() ? nullptr : OXParameter::GetWriteDataPtr(); }

int OXParameterLocal::SetStringValue(const char* text)
{
    if (IsMyselfParameter())
        return OXERR_INVALIDPARAMETER;
    return OXParameter::SetStringValue(text);
}

void OXParameterLocal::SetOwner(OXObject* owner)
{
    // The base call comes first because SetAsMyselfParameter reads m_Owner; the other way round,
    // the id would come from the previous owner.
    OXParameter::SetOwner(owner);
    if (IsMyselfParameter())
        SetAsMyselfParameter(1);
}

void OXParameterLocal::SetAsMyselfParameter(int on)
{
    if (!on) {
        ModifyObjectFlags(0, OX_PARAMETER_MYSELF);
        return;
    }
    // A behaviour's parameter stands for the behaviour's owner, and a parameter owned directly by
    // a BeObject stands for that object; otherwise object stays null and the stored id is 0.
    OXObject* object = nullptr;
    if (OXBehavior* behavior = OXBehavior::Cast(m_Owner))
        object = behavior->GetOwner();
    else if (OXIsChildClassOf(m_Owner, OXCID_BEOBJECT))
        object = m_Owner;
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (manager) {
        int type = object ? manager->ClassIDToType(object->GetClassID()) : -1;
        // A class without a registered parameter type gives -1, and that, like index 0, falls back
        // to the general BeObject type.
        if (type <= 0)
            type = manager->ParameterGuidToType(OXTYPE_BEOBJECT);
        // The flag is not set yet, so the type and value may still be written.
        ModifyObjectFlags(0, OX_PARAMETER_MYSELF);
        SetType(type);
    }
    if (m_Buffer && m_Size >= 4) {
        const OX_ID id = object ? object->GetID() : 0;
        std::memcpy(m_Buffer, &id, sizeof(id));
    }
    ModifyObjectFlags(OX_PARAMETER_MYSELF, 0);
}

OXERROR OXParameterLocal::Copy(OXObject& source, OXDependenciesContext& context)
{
    // The base copies the value, which a myself flag taken over first would refuse.
    const OXERROR result = OXParameter::Copy(source, context);
    if (OXParameterLocal* local = Cast(&source))
        ModifyObjectFlags(local->GetObjectFlags() & OX_PARAMETER_MYSELF, 0);
    return result;
}

OXStateChunk* OXParameterLocal::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartSaveChunk(file, flags);
    if (!chunk)
        return nullptr;
    if (IsMyselfParameter())
        chunk->WriteIdentifier(MyselfIdentifier);
    else
        SaveTypeAndValue(chunk);
    if (IsSetting())
        chunk->WriteIdentifier(SettingIdentifier);
    FinishSaveChunk(chunk, m_ClassID);
    return chunk;
}

OXERROR OXParameterLocal::Load(OXStateChunk* chunk, OXFile* file)
{
    const OXERROR result = OXParameter::Load(chunk, file);
    if (!chunk)
        return result;
    // Runs after the base load, so the id taken from the present owner replaces what the buffer
    // held; an owner set later makes SetOwner compute it again.
    if (chunk->SeekIdentifier(MyselfIdentifier))
        SetAsMyselfParameter(1);
    if (chunk->SeekIdentifier(SettingIdentifier))
        ModifyObjectFlags(OX_PARAMETER_SETTING, 0);
    return result;
}

OXObject* OXParameterLocal::CreateInstance(OXContext* context) { return new OXParameterLocal(context); }

const char* OXParameterLocal::GetClassNameA() { return "Parameter Local"; }

void OXParameterLocal::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterLocal::GetDependencies(int index, int mode) { return OXParameter::GetDependencies(index, mode); }

int OXParameterLocal::GetDependenciesCount(int mode) { return OXParameter::GetDependenciesCount(mode); }

OXParameterLocal* OXParameterLocal::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterLocal*>(object) : nullptr;
}
