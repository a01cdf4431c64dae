/*
 * Starts the engine with one context per test, registers six parameter types in it and builds
 * typed parameters through short helpers. A test derives from ParameterTest, gets parameters from
 * Out, Local, Plain or In, reads four-byte values with FloatOf and IntOf, and finds console lines
 * in m_Console. The count of create callbacks lives outside the fixture, so SetUp sets it to 0 for
 * the next test.
 */
#pragma once
// A context with a few parameter types of the tests' own (GUIDs no plug-in
// uses), helpers that create parameters of them, and a console recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameter.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXStateChunk.h"

namespace parameters {

constexpr OXGUID TestFloat(0x7E570001, 0x1);
constexpr OXGUID TestPercent(0x7E570002, 0x1); // derives from TestFloat
constexpr OXGUID TestInt(0x7E570003, 0x1);
constexpr OXGUID TestText(0x7E570004, 0x1);    // variable size
constexpr OXGUID TestWide(0x7E570005, 0x1);    // 12 bytes
constexpr OXGUID TestCreated(0x7E570006, 0x1); // derives from TestInt, has a create callback

// Being static inside an inline function, the counter is one object for all source files that
// include this header. It is returned by reference so that CountCreate can raise it and SetUp can
// reset it.
inline int& CreateCalls()
{
    static int calls = 0;
    return calls;
}

inline OXERROR CountCreate(OXParameter*)
{
    ++CreateCalls();
    return OX_OK;
}

class ParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = m_Context->GetParameterManager();
        ASSERT_NE(m_Manager, nullptr);
        // A parent is registered before the type that names it: TestFloat before TestPercent,
        // TestInt before TestCreated.
        RegisterType(TestFloat, "Test Float", 4);
        RegisterType(TestPercent, "Test Percent", 4, TestFloat);
        RegisterType(TestInt, "Test Int", 4);
        RegisterType(TestText, "Test Text", 0, OXGUID(), OX_PTYPE_VARIABLESIZE);
        RegisterType(TestWide, "Test Wide", 12);
        RegisterType(TestCreated, "Test Created", 4, TestInt, 0, CountCreate);
        // The recorder is installed after the registrations, so lines they might print do not land
        // in m_Console. It gets the address of m_Console, which outlives the context because
        // TearDown closes that first.
        m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
        CreateCalls() = 0;
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    void RegisterType(OXGUID guid, const char* name, int size, OXGUID parent = OXGUID(), OX_PTYPE_FLAGS flags = 0,
                      OX_PARAMETERCREATEFUNCTION create = nullptr)
    {
        OXParameterTypeDesc description;
        description.TypeGuid = guid;
        description.ParentGuid = parent;
        description.TypeName = name;
        description.DefaultSize = size;
        description.TypeFlags = flags;
        description.CreateFunction = create;
        ASSERT_EQ(m_Manager->RegisterParameterType(&description), OX_OK) << name;
    }

    int TypeOf(OXGUID guid) { return m_Manager->ParameterGuidToType(guid); }

    template <class T>
    T* Make(OX_CLASSID classId, OXGUID type, const char* name = nullptr)
    {
        T* parameter = T::Cast(m_Context->CreateObject(classId, name));
        EXPECT_NE(parameter, nullptr);
        // An invalid GUID leaves the parameter with the type it was created with; In, by contrast,
        // passes on whatever GUID it gets.
        if (parameter && type.IsValid())
            parameter->SetGUID(type);
        return parameter;
    }
    OXParameterOut* Out(OXGUID type, const char* name = nullptr)
    {
        return Make<OXParameterOut>(OXCID_PARAMETEROUT, type, name);
    }
    OXParameterLocal* Local(OXGUID type, const char* name = nullptr)
    {
        return Make<OXParameterLocal>(OXCID_PARAMETERLOCAL, type, name);
    }
    OXParameter* Plain(OXGUID type, const char* name = nullptr)
    {
        return Make<OXParameter>(OXCID_PARAMETER, type, name);
    }
    OXParameterIn* In(OXGUID type, const char* name = nullptr)
    {
        OXParameterIn* input = OXParameterIn::Cast(m_Context->CreateObject(OXCID_PARAMETERIN, name));
        EXPECT_NE(input, nullptr);
        if (input)
            input->SetGUID(type);
        return input;
    }

    static float FloatOf(OXParameter* parameter, int update = 1)
    {
        // GetValue is not told the size of the buffer, so pass a parameter whose value fits in
        // four bytes, which rules out TestWide. The -1 stays if GetValue writes nothing.
        float value = -1.0f;
        parameter->GetValue(&value, update);
        return value;
    }
    static int IntOf(OXParameter* parameter, int update = 1)
    {
        int value = -1;
        parameter->GetValue(&value, update);
        return value;
    }

    // The object's chunk as a loader would get it: saved without a file, closed.
    static OXStateChunk* Saved(OXObject* object, uint32_t flags = 0xFFFF)
    {
        OXStateChunk* chunk = object->Save(nullptr, flags);
        // A failed save is passed on as null, so test the result before reading it.
        if (chunk)
            chunk->CloseChunk();
        return chunk;
    }

    OXContext* m_Context = nullptr;
    OXParameterManager* m_Manager = nullptr;
    std::vector<std::string> m_Console;
};

} // namespace parameters
