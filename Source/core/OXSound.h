/*
 * Declares the sound class, whose static members describe and create it without an instance, while
 * the virtual GetClassID answers for an object held through a base pointer.
 */
#pragma once
// A sound of the composition.
#include "OXBeObject.h"

class OXSound : public OXBeObject
{
public:
    explicit OXSound(OXContext* context, const char* name = nullptr);
    ~OXSound() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXSound* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
