#pragma once
// A named, ordered list of behavioural objects. Membership is kept twice: in
// the member list and as the group's bit in each member's group mask.
#include "OXBeObject.h"
#include "XArray.h"

class OXGroup : public OXBeObject
{
public:
    explicit OXGroup(OXContext* context, const char* name = nullptr);
    ~OXGroup() override;

    void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW) override;
    int CanBeHide() override;
    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;

    // The bit of the members' group masks; -1 when the object manager could give none.
    int GetGroupIndex() const { return GroupIndex; }

    OXERROR AddObject(OXBeObject* object);
    OXERROR AddObjectFront(OXBeObject* object);
    OXERROR InsertObjectAt(OXBeObject* object, int position);
    OXBeObject* RemoveObject(int index);
    void RemoveObject(OXBeObject* object);
    void Clear();
    void MoveObjectUp(OXBeObject* object);
    void MoveObjectDown(OXBeObject* object);
    int GetObjectCount() const { return Members.Size(); }
    OXBeObject* GetObjectA(int index) const;
    OX_CLASSID GetCommonClassID();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXGroup* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

    XObjectPointerArray Members;
    // The member list under the name behavioural objects edit it by.
    XObjectPointerArray& m_ObjectArray = Members;

protected:
    OXERROR CheckNewMember(OXBeObject* object) const;
    void Mark(OXObject* member);
    void Unmark(OXObject* member);
    void MarkLoadedMembers();
    // Groups may contain each other: these walks skip groups already visited.
    void ShowVisiting(OX_OBJECT_SHOWOPTION show, XArray<OXGroup*>& visited);
    void AddToSceneVisiting(OXScene* scene, int dependencies, XArray<OXGroup*>& visited);
    void RemoveFromSceneVisiting(OXScene* scene, int dependencies, XArray<OXGroup*>& visited);

    OX_CLASSID CommonClassId = OXCID_BEOBJECT;
    int CommonClassValid = 0;
    int GroupIndex = -1;
};
