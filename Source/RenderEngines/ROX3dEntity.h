#pragma once
// An object placed in 3D: its state flags, entity flags and world matrix,
// and the previous frame's matrix for entities that keep it.
#include "NuMatrix.h"
#include "ROXRenderObject.h"

#include <cstdint>

class ROX3dEntity : public ROXRenderObject
{
public:
    // State flags the render manager reads and writes.
    static constexpr uint32_t StateInMovedList = 0x20000;
    static constexpr uint32_t StateNotMoved = 0x40000000;
    // Entity flag: the entity keeps its previous frame's world matrix.
    static constexpr uint32_t EntityKeepsLastFrameMatrix = 0x1000;

    explicit ROX3dEntity(OXContext* context, const char* name = nullptr);
    ~ROX3dEntity() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }

    uint32_t GetStateFlags() const { return m_StateFlags; }
    uint32_t ModifyStateFlags(uint32_t add, uint32_t remove);
    uint32_t GetEntityFlags() const { return m_EntityFlags; }
    void SetEntityFlags(uint32_t flags) { m_EntityFlags = flags; }

    const NuMatrix& GetWorldMatrix() const { return m_WorldMatrix; }
    void SetWorldMatrix(const NuMatrix& matrix) { m_WorldMatrix = matrix; }
    // Null until the first StoreLastFrameMatrix.
    const NuMatrix* GetLastFrameMatrix() const { return m_LastFrameMatrix; }
    void StoreLastFrameMatrix();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Entity"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROX3dEntity* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 33;

private:
    uint32_t m_StateFlags = 0;
    uint32_t m_EntityFlags = 0;
    NuMatrix m_WorldMatrix;
    NuMatrix* m_LastFrameMatrix = nullptr;
};
