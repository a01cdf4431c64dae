#pragma once
// The portal manager: before each frame is drawn it hides the 3D objects
// that lie wholly behind an occluder (an object with the "Occluder"
// attribute, shaped by the hull of its mesh) and, while the "Portal
// Management" block has switched portal culling on, the places the camera
// cannot see through a chain of portals.
//
// Objects are kept by id from one frame to the next, since scripts may
// destroy them in between; pointers live only within one render call.
#include <unordered_map>
#include <vector>

#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBaseManager.h"
#include "OccluderHull.h"
#include "XArray.h"
#include "XHashTable.h"
#include "XObjectArray.h"

class OX3dEntity;
class OXBehavior;
class OXCamera;
class OXGroup;
class OXMesh;
class OXPlace;

class PortalsManager : public OXBaseManager
{
public:
    static constexpr const char* OccluderAttributeName = "Occluder";
    static constexpr const char* OccluderCategory = "Optimizations";

    explicit PortalsManager(OXContext* context);
    ~PortalsManager() override;
    PortalsManager(const PortalsManager&) = delete;
    PortalsManager& operator=(const PortalsManager&) = delete;

    OXERROR PostClearAll() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXReset() override;
    OXERROR OnOXPause() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    OXERROR PostLoad() override;
    OXERROR OnPreRender(OXRenderContext* renderContext) override;
    uint32_t GetValidFunctionsMask() override;

    // Links every two places whose boxes touch through a portal entity
    // fitted to the geometry they share.
    virtual void GeneratePortals();

    // Portal culling on or off; off shows every place with portals.
    void SetActive(int active);
    int IsActive() const { return m_Active; }
    // What the "Portal Management" block hands over every frame.
    void SetDebugCameras(OXGroup* group);
    void SetDrivingBehavior(OXBehavior* behavior);
    void SetTraversalDepth(int depth) { m_TraversalDepth = depth; }
    int GetTraversalDepth() const { return m_TraversalDepth; }

    // The hull of the object's occluder shape: the mesh its attribute
    // names, else its current mesh; null without one. Built on first use
    // and shared by the objects that share the mesh.
    OccluderHull* GetOccluderHull(OXObject* object);
    void ClearHullCache();
    int GetOccluderAttribute() const { return m_OccluderAttribute; }

    void CullOccludedObjects(OXRenderContext* renderContext);
    // The objects occlusion hid in this frame.
    const XObjectArray& GetHiddenObjects() const { return m_Hidden; }

private:
    void RegisterOccluderAttribute();
    void ForgetObjects();
    void CollectPortalPlaces();
    void ShowPortalPlaces(int option);
    void ShowTransPlaceObjects(OXGroup* group, int option);
    void ReadDrivingBehavior();
    struct Candidate
    {
        OX3dEntity* Entity = nullptr;
        NuVector Centre;
        float Radius = 0.0f;
        // By this pass: not tested against later occluders.
        bool Hidden = false;
    };
    void CollectCandidates();
    static bool IsHiddenBehind(const Candidate& candidate, const XArray<NuPlane>& planes);
    void TraverseFromCamera(OXCamera& camera);
    void TraversePlace(int depth, OXPlace& place, const NuRect& clip);
    bool WasSeenThrough(OXPlace& place, int depth, const NuRect& clip);
    void ShowTransPlaceObjectsSeenIn(OXPlace& place, const NuRect& clip);
    bool SeenThroughPortal(OX3dEntity& portal, const NuRect& clip, NuRect& seen);
    OXGroup* DebugCameras();
    OXBehavior* DrivingBehavior();

    int m_Active = 0;
    // 0: unlimited.
    int m_TraversalDepth = 0;
    OX_ID m_DebugCameras = 0;
    OX_ID m_DrivingBehavior = 0;
    XHashTable<OccluderHull*, OXMesh*> m_HullCache;
    int m_OccluderAttribute = -1;
    XObjectArray m_Hidden;
    XArray<NuVector> m_Points;
    XArray<NuPlane> m_Planes;
    XArray<OXPlace*> m_Stack;
    NuMatrix m_ViewProjection;
    OX_ID m_TransPlaceGroup = 0;

    // Valid within one pre-render pass.
    XArray<OXPlace*> m_PortalPlaces;
    XArray<Candidate> m_Candidates;
    // The rectangles and depths each place was entered with from the camera
    // being traversed from.
    struct PlaceVisit
    {
        NuRect Clip;
        int Depth = 0;
    };
    std::unordered_map<OXPlace*, std::vector<PlaceVisit>> m_Visits;
    XObjectArray* m_RenderedPlaces = nullptr;
    XObjectArray* m_RenderedTransPlace = nullptr;
    OXGroup* m_TransPlace = nullptr;
};
