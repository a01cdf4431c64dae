#pragma once
// Everything a render context can draw. The render engine implements it; the
// core and the building blocks see only this interface.
//
// The scene interfaces form one chain (OXRenderObject, OX3dEntity, OXCamera,
// ...) and the render engine's implementations another (ROXRenderObject,
// ROX3dEntity, ROXCamera, ...), each implementation deriving from its parent
// implementation and from its own interface. Every inheritance from a scene
// interface is virtual, so that an object holds each interface once; the most
// derived class constructs OXRenderObject, and a cast from OXObject down to a
// scene class reaches the virtual base through OXSceneCast.
#include "OXBeObject.h"

class OXRenderContext;
class OXRenderObject;

// Called with the drawing render context, the object drawn and the argument
// given when the callback was added. Any result is ignored.
using OXRenderCallback = void (*)(OXRenderContext* renderContext, OXRenderObject* object, void* argument);

class OXRenderObject : public OXBeObject
{
public:
    explicit OXRenderObject(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    virtual int IsInRenderContext(OXRenderContext* renderContext) = 0;
    virtual int IsRootObject() = 0;
    virtual int IsToBeRendered() = 0;
    virtual void SetZOrder(int z) = 0;
    virtual int GetZOrder() = 0;
    virtual int IsToBeRenderedLast() = 0;
    virtual int AddPreRenderCallback(OXRenderCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePreRenderCallback(OXRenderCallback function, void* argument) = 0;
    virtual int SetRenderCallback(OXRenderCallback function, void* argument) = 0;
    virtual int RemoveRenderCallback() = 0;
    virtual int AddPostRenderCallback(OXRenderCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePostRenderCallback(OXRenderCallback function, void* argument) = 0;
    virtual void RemoveAllCallbacks() = 0;

    static OXRenderObject* Cast(OXObject* object);
};
