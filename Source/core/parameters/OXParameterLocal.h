#pragma once
// A parameter local to a behaviour, or one of its settings. In its myself
// form it holds the id of the object that owns its behaviour and refuses
// writes.
#include "OXParameter.h"

class OXParameterLocal : public OXParameter
{
public:
    explicit OXParameterLocal(OXContext* context, const char* name = nullptr, int type = -1);
    ~OXParameterLocal() override;

    OX_CLASSID GetClassID() override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    OXERROR SetValue(const void* buffer, int size = 0) override;
    OXERROR CopyValue(OXParameter* source, int update = 1) override;
    void* GetWriteDataPtr() override;
    int SetStringValue(const char* text) override;
    void SetOwner(OXObject* owner) override;

    void SetAsMyselfParameter(int on);
    int IsMyselfParameter() const { return (m_ObjectFlags & OX_PARAMETER_MYSELF) ? 1 : 0; }
    int IsSetting() const { return (m_ObjectFlags & OX_PARAMETER_SETTING) ? 1 : 0; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterLocal* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
