#pragma once
// A region of a level (a room): its children are the entities it holds. It
// keeps a default camera, the portals that link it to other places and a
// clip rectangle that visibility code fills.
#include "OX3dEntity.h"
#include "OXDefines.h"

class OXCamera;
class OXPlace;
struct NuMatrix;
struct NuRect;

// One link to another place. Both places hold it: A keeps (B, portal) and B
// keeps (A, portal). A null portal is an open link.
struct OXPortalLink {
    OXPlace* Place = nullptr;
    OX3dEntity* Portal = nullptr;
};

class OXPlace : public virtual OX3dEntity
{
public:
    virtual OXCamera* GetDefaultCamera() = 0;
    virtual void SetDefaultCamera(OXCamera* camera) = 0;
    virtual void AddPortal(OXPlace* place, OX3dEntity* portal) = 0;
    virtual void RemovePortal(OXPlace* place, OX3dEntity* portal) = 0;
    virtual int GetPortalCount() = 0;
    // The linked place of one entry; its portal entity is written when asked.
    virtual OXPlace* GetPortal(int index, OX3dEntity** portal) = 0;
    // The place's own rectangle, writable by the caller.
    virtual NuRect* GetClipRect() = 0;
    // The oriented box around the geometry this place shares with the other:
    // axes scaled to the half sizes, translation the centre. 0 when there is
    // no such box.
    virtual int ComputeBestFitBBox(OXPlace* other, NuMatrix* box) = 0;

    static OXPlace* Cast(OXObject* object);
};
