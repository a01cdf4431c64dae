#pragma once
// A started engine with one context, its parameter manager, and a way to
// make parameters of a type and to read what reaches the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameter.h"
#include "OXParameterManager.h"

class ParameterTypesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = m_Context->GetParameterManager();
        ASSERT_NE(m_Manager, nullptr);
        m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    }

    void TearDown() override
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }

    OXParameter* MakeParameter(OXGUID type, const char* name = "value")
    {
        auto* parameter = OXParameter::Cast(m_Context->CreateObject(OXCID_PARAMETER, name));
        if (parameter)
            parameter->SetGUID(type);
        return parameter;
    }

    // The value's text, asked for its length first as every engine caller does.
    static std::string TextOf(OXParameter* parameter)
    {
        const int length = parameter->GetStringValue(nullptr, 0);
        if (length <= 0)
            return std::string();
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        parameter->GetStringValue(text.data(), 0);
        return std::string(text.data());
    }

    int ConsoleCount(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_Console)
            if (line == text)
                ++count;
        return count;
    }

    OXContext* m_Context = nullptr;
    OXParameterManager* m_Manager = nullptr;
    std::vector<std::string> m_Console;
};
