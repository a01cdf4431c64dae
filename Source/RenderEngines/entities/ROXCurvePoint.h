/*
 * Joins a movable 3D entity with the spline parameters of one curve point. Two kinds of state live
 * here: inputs such as tension, bias, tangents and the linear flag, whose setters outdate the
 * curve, and results such as length, local position and fitted position, whose setters store the
 * value without notifying. That split lets a curve write its results into its points during an
 * update without marking itself outdated again. New inputs belong with the first kind and new
 * results with the second.
 */
#pragma once
// A control point of a 3D curve. The point refers to its curve by id: a
// curve may be destroyed while its former points live on.
#include "NuVector.h"
#include "OXCurvePoint.h"
#include "ROX3dEntity.h"

class OXCurve;

class ROXCurvePoint : public ROX3dEntity, public virtual OXCurvePoint
{
public:
    // OXRenderObject is a virtual base, so the most derived class has to initialise it here; the
    // arguments ROX3dEntity passes on are ignored for a point.
    explicit ROXCurvePoint(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    // OXObject
    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // OX3dEntity: every change of a matrix outdates the curve.
    using ROX3dEntity::AddScale;
    using ROX3dEntity::Rotate;
    using ROX3dEntity::SetPosition;
    using ROX3dEntity::SetScale;
    using ROX3dEntity::Translate;
    // The using declarations above keep the base's other overloads visible; without them these
    // overrides would hide every overload of the same name.
    void Rotate(const NuVector* axis, float angle, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void Translate(const NuVector* vector, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void AddScale(const NuVector* scale, int keepChildren = 0, int local = 1) override;
    void SetPosition(const NuVector* position, OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void SetOrientation(const NuVector* direction, const NuVector* up, const NuVector* right = nullptr,
                        OX3dEntity* referential = nullptr, int keepChildren = 0) override;
    void SetQuaternion(const NuQuaternion* quaternion, OX3dEntity* referential = nullptr, int keepChildren = 0,
                       int keepScale = 0) override;
    void SetScale(const NuVector* scale, int keepChildren = 0, int local = 1) override;
    int ConstructWorldMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion) override;
    int ConstructWorldMatrixEx(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion,
                               const NuQuaternion* scaleAxes) override;
    int ConstructLocalMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion) override;
    int ConstructLocalMatrixEx(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion,
                               const NuQuaternion* scaleAxes) override;
    void SetLocalMatrix(const NuMatrix& matrix, int keepChildren = 0) override;
    void SetWorldMatrix(const NuMatrix& matrix, int keepChildren = 0) override;

    // OXCurvePoint
    OXCurve* GetCurve() override;
    float GetBias() override { return m_Bias; }
    void SetBias(float bias) override;
    float GetTension() override { return m_Tension; }
    void SetTension(float tension) override;
    float GetContinuity() override { return m_Continuity; }
    void SetContinuity(float continuity) override;
    int IsLinear() override { return m_Linear; }
    void SetLinear(int linear) override;
    void SetTCBMode(int tcb) override { m_TCB = tcb; }
    int IsTCBMode() override { return m_TCB; }
    float GetLength() override { return m_Length; }
    void GetTangents(NuVector* in, NuVector* out) override;
    void SetTangents(const NuVector* in, const NuVector* out) override;
    void NotifyUpdate() override;

    // What the curve computes for the point.
    void SetCurve(OXCurve* curve);
    // Does not notify, unlike the parameter setters, and the same holds for the two position
    // setters below.
    void SetLength(float length) { m_Length = length; }
    void GetCurveLocalPosition(NuVector* position) const;
    void SetCurveLocalPosition(const NuVector* position);
    void GetFittedPosition(NuVector* position) const;
    void SetFittedPosition(const NuVector* position);
    // These four return references into the point, so they avoid a copy but must not outlive it,
    // and they change when the value is next set.
    const NuVector& CurveLocalPosition() const { return m_CurveLocalPosition; }
    const NuVector& FittedPosition() const { return m_FittedPosition; }
    const NuVector& InTangent() const { return m_InTangent; }
    const NuVector& OutTangent() const { return m_OutTangent; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Curve Point"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXCurvePoint* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 36;

private:
    // Called by Load for data versions below 5.
    void LoadOlderLayout(OXStateChunk* chunk);

    // 0 means no curve. The id may outlast the curve, so go through GetCurve and never assume the
    // object exists.
    OX_ID m_CurveId = 0;
    float m_Tension = 0.0f;
    float m_Continuity = 0.0f;
    float m_Bias = 0.0f;
    // Neither written by Save nor read by Load; after loading, it has to be set again by an update
    // of the curve.
    float m_Length = 0.0f;
    // Save leaves it out, though the older layout still carries it and LoadOlderLayout reads it
    // back.
    NuVector m_CurveLocalPosition;
    // Both tangents are saved, as they can be set by hand through SetTangents.
    NuVector m_InTangent;
    NuVector m_OutTangent;
    // A result like the length: copied with the point, but not part of either chunk layout.
    NuVector m_FittedPosition;
    // Kept as int32_t, like the linear flag, since both are saved and loaded as whole ints.
    int32_t m_TCB = 0;
    int32_t m_Linear = 0;
};
