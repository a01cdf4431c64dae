/*
 * Declares a class that adds no fields to OXObject, only a class id, a factory, registration and a
 * cast.
 */
#pragma once
// Authoring data kept with a composition.
#include "OXObject.h"

class OXInterfaceObjectManager : public OXObject
{
public:
    explicit OXInterfaceObjectManager(OXContext* context, const char* name = nullptr);
    ~OXInterfaceObjectManager() override;

    OX_CLASSID GetClassID() override;

    // Makes a new heap object and returns it as the base type; Cast gets the derived type back.
    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXInterfaceObjectManager* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
