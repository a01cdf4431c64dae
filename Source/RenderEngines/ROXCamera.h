/*
 * Stores the lens settings of a camera behind virtual accessors, while ROX3dEntity supplies its
 * place in the world. Setters keep values as given, without clamping, and pass through LensChanged
 * to mark the object as outdated.
 */
#pragma once
// A viewpoint with its projection.
#include "ROX3dEntity.h"

class ROXCamera : public ROX3dEntity
{
public:
    explicit ROXCamera(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    // The lens. Every setter clears OX_OBJECT_UPTODATE so that the render
    // context reads the projection again.
    virtual float GetNearClip() { return m_NearClip; }
    virtual void SetNearClip(float distance) { m_NearClip = distance; LensChanged(); }
    virtual float GetFarClip() { return m_FarClip; }
    virtual void SetFarClip(float distance) { m_FarClip = distance; LensChanged(); }
    virtual float GetFov() { return m_Fov; }
    virtual void SetFov(float radians) { m_Fov = radians; LensChanged(); }
    virtual int GetProjectionType() { return m_ProjectionType; }
    virtual void SetProjectionType(int type) { m_ProjectionType = type; LensChanged(); }
    virtual void SetOrthographicZoom(float zoom) { m_OrthographicZoom = zoom; LensChanged(); }
    virtual float GetOrthographicZoom() { return m_OrthographicZoom; }
    // Width and height are kept as two integers rather than as a quotient, so 4 and 3 come back
    // exactly instead of as 1.333.
    virtual void SetAspectRatio(int width, int height)
    {
        m_AspectWidth = width;
        m_AspectHeight = height;
        LensChanged();
    }
    virtual void GetAspectRatio(int& width, int& height)
    {
        width = m_AspectWidth;
        height = m_AspectHeight;
    }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Camera"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 34;

private:
    // The flag is cleared even when the new value equals the old one. An overriding setter has to
    // call this class's setter, since LensChanged is private.
    void LensChanged() { ModifyObjectFlags(0, OX_OBJECT_UPTODATE); }

    // In radians, as SetFov takes it: 0.5 is about 28.6 degrees.
    float m_Fov = 0.5f;
    float m_NearClip = 1.0f;
    float m_FarClip = 4000.0f;
    int32_t m_ProjectionType = 1;
    float m_OrthographicZoom = 1.0f;
    int32_t m_AspectWidth = 4;
    int32_t m_AspectHeight = 3;
};
