#pragma once
// A viewpoint with its projection.
#include "OXCamera.h"
#include "ROX3dEntity.h"

#include <cstdint>

class ROXCamera : public ROX3dEntity, public virtual OXCamera
{
public:
    explicit ROXCamera(OXContext* context, const char* name = nullptr);
    ~ROXCamera() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // Every setter clears OX_OBJECT_UPTODATE so that the render context
    // reads the lens again; none checks or clamps its value.
    float GetNearClip() override { return m_NearClip; }
    void SetNearClip(float distance) override;
    float GetFarClip() override { return m_FarClip; }
    void SetFarClip(float distance) override;
    float GetFov() override { return m_Fov; }
    void SetFov(float radians) override;
    int GetProjectionType() override { return m_ProjectionType; }
    void SetProjectionType(int type) override;
    void SetOrthographicZoom(float zoom) override;
    float GetOrthographicZoom() override { return m_OrthographicZoom; }
    void SetAspectRatio(int width, int height) override;
    void GetAspectRatio(int& width, int& height) override;
    void ComputeProjectionMatrix(NuMatrix& projection) override;
    void ResetRoll() override;
    void Roll(float angle) override;
    OX3dEntity* GetTarget() override { return nullptr; }
    void SetTarget(OX3dEntity*) override {}

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Camera"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXCamera* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 34;

    // Save flags that ask for the lens section without a file.
    static constexpr uint32_t SaveFlags = 0x0FC00000;
    static constexpr uint32_t LensIdentifier = 0x0FC00000;

private:
    // The flag word is written only when the flag is set, which leaves its
    // line clean while the lens changes on frames the render context skips.
    void LensChanged()
    {
        if (GetObjectFlags() & OX_OBJECT_UPTODATE)
            ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    }
    void LoadOlderLens(OXStateChunk* chunk);
    void LoadLens(OXStateChunk* chunk);

    float m_Fov = 0.5f;
    float m_NearClip = 1.0f;
    float m_FarClip = 4000.0f;
    int32_t m_ProjectionType = OX_PERSPECTIVEPROJECTION;
    float m_OrthographicZoom = 1.0f;
    int32_t m_AspectWidth = 4;
    int32_t m_AspectHeight = 3;
};
