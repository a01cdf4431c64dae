/*
 * Declares a level part that is an entity with children and also a node in a graph of places
 * joined by portals. The graph is stored as id pairs in each place, and the private link helpers
 * serve adding, removing and loading them. The clip rectangle is plain shared state: callers get a
 * pointer to it and may change it in place.
 */
#pragma once
// A part of a level with its portals.
#include "NuRect.h"
#include "OXPlace.h"
#include "ROX3dEntity.h"
#include "XArray.h"
#include "XSArray.h"

#include <cstdint>

class ROXPlace : public ROX3dEntity, public virtual OXPlace
{
public:
    explicit ROXPlace(OXContext* context, const char* name = nullptr);
    ~ROXPlace() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;
    // A place's box is the box of everything it holds.
    const NuBbox& GetBoundingBox(int local = 0) override;

    OXCamera* GetDefaultCamera() override;
    void SetDefaultCamera(OXCamera* camera) override;
    void AddPortal(OXPlace* place, OX3dEntity* portal) override;
    void RemovePortal(OXPlace* place, OX3dEntity* portal) override;
    int GetPortalCount() override { return m_Portals.Size(); }
    // The second argument may be null when only the neighbouring place is wanted.
    OXPlace* GetPortal(int index, OX3dEntity** portal) override;
    // The screen part the place's portals leave visible, in homogeneous
    // 0..1 coordinates; all zero restricts nothing.
    NuRect* GetClipRect() override { return &m_ClipRect; }
    int ComputeBestFitBBox(OXPlace* other, NuMatrix* box) override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Place"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXPlace* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 22;

    // The identifiers double as save flags: Save tests the camera, reserved object and portal bits
    // before writing their sections. The older children section is only read.
    static constexpr uint32_t PortalsIdentifier = 0x1000;
    static constexpr uint32_t CameraIdentifier = 0x2000;
    static constexpr uint32_t OlderChildrenIdentifier = 0x4000;
    static constexpr uint32_t ReservedObjectIdentifier = 0x8000;

protected:
    NuRect m_ClipRect;

private:
    // Links are compared and resolved through the ids, so that a link to an
    // object destroyed without notice is never followed.
    struct Link {
        // Zero in Portal means a direct link without an entity, which is a different link from one
        // through an entity to the same place.
        OX_ID Place = 0;
        OX_ID Portal = 0;
        bool operator==(const Link& other) const { return Place == other.Place && Portal == other.Portal; }
    };

    static Link MakeLink(OXPlace* place, OX3dEntity* portal);
    int FindLink(const Link& link) const;
    void RemoveFirstLink(const Link& link);
    void LoadOlderChildren(OXStateChunk* chunk);
    void LoadPortals(OXStateChunk* chunk, int sectionSize);
    // Appends to the array it is given, and does not clear it first.
    void GatherWorldVertices(XArray<NuVector>& vertices);

    XSArray<Link> m_Portals;
    // Both ids are 0 when unset, and are cleared in CheckPostDeletion once they no longer resolve.
    OX_ID m_ReservedObject = 0;
    OX_ID m_DefaultCamera = 0;
};
