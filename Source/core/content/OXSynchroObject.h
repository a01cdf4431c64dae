#pragma once
// A rendez-vous of behavioural objects: a set number of them pass only once
// all have arrived. Plain state polled once per frame; nothing blocks.
#include "OXObject.h"
#include "OXObjectArray.h"

class OXBeObject;

class OXSynchroObject : public OXObject
{
public:
    explicit OXSynchroObject(OXContext* context, const char* name = nullptr);
    ~OXSynchroObject() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;

    // The lists are left as they are: the next call compares with the new count.
    void SetRendezVousNumberOfWaiters(int count) { m_WaiterCount = count; }
    int GetRendezVousNumberOfWaiters() const { return m_WaiterCount; }
    int GetRendezVousNumberOfArrivedObjects() const { return m_Arrived.GetCount(); }
    OXBeObject* GetRendezVousArrivedObject(int index);
    // Called every frame by each expected object; 1 once the cycle is complete.
    int CanIPassRendezVous(OXBeObject* object);

    // Starts a new cycle: nobody has arrived or passed.
    void Reset()
    {
        m_Passed.Clear();
        m_Arrived.Clear();
    }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXSynchroObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    int m_WaiterCount = 0;
    OXObjectArray m_Arrived; // in order of arrival, current cycle
    OXObjectArray m_Passed;  // arrived objects already let through
};
