#pragma once
// What a target camera and a target light share: the target, held by id and
// marked with the owner's flag bit while it is one, saved under the owner's
// identifier, copied, gathered as the owner's one dependency option and
// forgotten when it is destroyed. Derived is the concrete class; it names its
// class id, save flags and target identifier.
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXStateChunk.h"

#include <cstdint>

template <class Derived, class Base, class Interface, uint32_t TargetMark>
class ROXTargetedEntity : public Base, public virtual Interface
{
public:
    // The one dependency option of a targeted entity.
    static constexpr uint32_t TargetDependency = 1;

    explicit ROXTargetedEntity(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), Base(context, name)
    {
    }
    ~ROXTargetedEntity() override
    {
        if (OX3dEntity* target = GetTarget())
            Release(target);
        m_TargetId = 0;
    }

    OX3dEntity* GetTarget() override
    {
        return m_TargetId && this->m_Context ? OX3dEntity::Cast(this->m_Context->GetObjectA(m_TargetId)) : nullptr;
    }

    void SetTarget(OX3dEntity* target) override
    {
        if (target == static_cast<OX3dEntity*>(this))
            return;
        if (target ? target->GetID() == m_TargetId : m_TargetId == 0)
            return;
        if (OX3dEntity* current = GetTarget())
            Release(current);
        if (target)
            target->SetEntityFlags((target->GetEntityFlags() & ~OX_3DENTITY_TARGETRELEASED) | TargetMark);
        m_TargetId = target ? target->GetID() : 0;
    }

    void PreSave(OXFile* file, uint32_t flags) override
    {
        Base::PreSave(file, flags);
        if (file)
            file->SaveObject(GetTarget(), flags);
    }

    OXStateChunk* Save(OXFile* file, uint32_t flags) override
    {
        OXStateChunk* base = Base::Save(file, flags);
        if (!file && !(flags & Derived::SaveFlags))
            return base;
        OXStateChunk* chunk = StartDerivedStateChunk(Derived::m_ClassID, file, base);
        if (!chunk)
            return base;
        chunk->WriteIdentifier(Derived::TargetIdentifier);
        chunk->WriteObject(GetTarget());
        if (this->GetClassID() == Derived::m_ClassID)
            chunk->CloseChunk();
        else
            chunk->UpdateDataSize();
        return chunk;
    }

    // The target's flags are left alone: the target saved them itself.
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override
    {
        const OXERROR error = Base::Load(chunk, file);
        if (error != OX_OK)
            return error;
        if (chunk->SeekIdentifier(Derived::TargetIdentifier))
            m_TargetId = chunk->ReadObjectID();
        return OX_OK;
    }

    void CheckPostDeletion() override
    {
        Base::CheckPostDeletion();
        if (m_TargetId && !GetTarget())
            m_TargetId = 0;
    }

    int GetMemoryOccupation() override
    {
        return Base::GetMemoryOccupation() + static_cast<int>(sizeof(m_TargetId));
    }

    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override
    {
        if (object && m_TargetId && object->GetID() == m_TargetId)
            return 1;
        return Base::IsObjectUsed(object, classId);
    }

    OXERROR PrepareDependencies(OXDependenciesContext& context) override
    {
        const OXERROR error = Base::PrepareDependencies(context);
        if (error != OX_OK)
            return error;
        if (context.GetClassDependencies(Derived::m_ClassID) & TargetDependency)
            if (OX3dEntity* target = GetTarget())
                context.PrepareObject(target);
        return context.FinishPrepareDependencies(this, Derived::m_ClassID);
    }

    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override
    {
        const OXERROR error = Base::Copy(source, context);
        if (error != OX_OK)
            return error;
        if (Derived* other = Derived::Cast(&source))
            m_TargetId = other->m_TargetId;
        return OX_OK;
    }

protected:
    static void Release(OX3dEntity* entity)
    {
        entity->SetEntityFlags((entity->GetEntityFlags() & ~TargetMark) | OX_3DENTITY_TARGETRELEASED);
    }

    OX_ID m_TargetId = 0;
};
