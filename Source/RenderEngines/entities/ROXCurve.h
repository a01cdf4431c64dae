#pragma once
// A 3D curve through its control points, with a line-strip mesh that shows
// it while authoring.
#include "NuVector.h"
#include "OXCurve.h"
#include "ROX3dEntity.h"
#include "XObjectPointerArray.h"

#include <cstdint>
#include <vector>

class ROXCurvePoint;

class ROXCurve : public ROX3dEntity, public virtual OXCurve
{
public:
    explicit ROXCurve(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }
    ~ROXCurve() override = default;

    // OXObject
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // OX3dEntity
    int Render(OXRenderContext* renderContext, uint32_t flags = 0xFF) override;
    int IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags = 0) override;
    int IsInViewFrustumHierarchic(OXRenderContext* renderContext) override;

    // OXCurve
    float GetLength() override;
    void Open() override;
    void Close() override;
    int IsOpen() override { return m_Open ? 1 : 0; }
    OXERROR GetPos(float parameter, NuVector* position, NuVector* tangent = nullptr) override;
    OXERROR GetLocalPos(float parameter, NuVector* position, NuVector* tangent = nullptr) override;
    OXERROR GetTangents(OXCurvePoint* point, NuVector* in, NuVector* out) override;
    OXERROR GetTangentsByIndex(int index, NuVector* in, NuVector* out) override;
    OXERROR SetTangents(OXCurvePoint* point, NuVector* in, NuVector* out) override;
    OXERROR SetTangentsByIndex(int index, NuVector* in, NuVector* out) override;
    void SetFittingCoeff(float coefficient) override;
    float GetFittingCoeff() override { return m_FittingCoefficient; }
    OXERROR RemoveControlPoint(OXCurvePoint* point) override;
    OXERROR InsertControlPoint(OXCurvePoint* before, OXCurvePoint* point) override;
    OXERROR AddControlPoint(OXCurvePoint* point) override;
    int GetControlPointCount() override { return m_ControlPoints.Size(); }
    OXCurvePoint* GetControlPoint(int index) override;
    OXERROR RemoveAllControlPoints() override;
    OXERROR SetStepCount(int count) override;
    int GetStepCount() override { return m_StepCount; }
    OXERROR CreateLineMesh() override;
    OXERROR UpdateMesh() override;
    NuColor* GetColor(NuColor* color) override;
    OXERROR SetColor(NuColor* color) override;
    void Update() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Curve"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXCurve* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 43;

private:
    // One segment's ends: positions and tangents in the curve's frame.
    struct Segment {
        NuVector P0;
        NuVector T0;
        NuVector P1;
        NuVector T1;
        int Linear = 0;
    };

    void Outdate()
    {
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
        m_SearchTableValid = false;
    }
    void BuildSearchTable();
    // The segment a parameter falls on, between the control points Start
    // and End, and where along it; the curve must be up to date.
    struct Place {
        ROXCurvePoint* Start = nullptr;
        ROXCurvePoint* End = nullptr;
        float T = 0.0f;
    };
    OXERROR FindPlace(float parameter, Place& place);
    // FindPlace for the length s along the curve, by the search.
    OXERROR SearchPlace(float s, Place& place);
    // The first point whose length reaches the given one, -1 for none.
    int FirstPointReaching(float length) const;
    // Entry, from the last update's table while it holds.
    ROXCurvePoint* SearchedEntry(int index) const;
    // Every curve point of the context that still names this curve forgets it.
    void ReleasePoints();
    void EnsureUpToDate();
    // Null for an index out of range or an empty entry: none, or an object
    // that is not a curve point (a list read from a file holds ids only).
    ROXCurvePoint* Entry(int index) const;
    int IndexOf(OXCurvePoint* point) const;
    int NeighbourIndex(int index) const;
    int SegmentCount() const;
    // 0 when an end of the segment is an empty entry.
    int GetSegment(int index, Segment& segment) const;
    float SegmentLength(int index) const;
    void ComputeLocalPositions();
    void ComputeTangents();
    void FitPositions();
    void ComputeLengths();
    OXERROR WriteCurveMesh(OXMesh* mesh);
    void WriteFlatMesh(OXMesh* mesh);
    void FillColors(OXMesh* mesh, int vertexCount, uint32_t specular);
    void LoadPointChunks(OXStateChunk* chunk);

    XObjectPointerArray m_ControlPoints;
    uint32_t m_Open = 1;
    float m_Length = 0.0f;
    int32_t m_StepCount = 100;
    float m_FittingCoefficient = 0.0f;
    uint32_t m_Color = 0xFFFFFFFF;
    int32_t m_Loading = 0;
    // The points' lengths after the last update, with their indices.
    std::vector<float> m_SearchLengths;
    std::vector<int32_t> m_SearchIndices;
    std::vector<ROXCurvePoint*> m_SearchPoints;
    bool m_SearchTableValid = false;
    // The inner segment found last, while the search table holds: a length
    // after its start's and up to its end's falls on it again.
    struct FoundSegment {
        ROXCurvePoint* Start = nullptr;
        ROXCurvePoint* End = nullptr;
        float StartLength = 0.0f;
        float EndLength = 0.0f;
    };
    FoundSegment m_Found;
    bool m_FoundValid = false;
};
