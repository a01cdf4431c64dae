#pragma once
// A context with the render engine's classes, a render manager over the
// null rasterizer and the parameter operations registered, and helpers that
// evaluate an operation object on operands given as values: connected ones
// through the operation as a behaviour graph pulls it, with any operand
// unconnected through the registered function, as a block that runs
// operations itself calls it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "ParameterOperandTypes.h"
#include "ParameterOperationTypes.h"
#include "ParameterOps.h"
#include "ROXRenderManagerFixture.h"
#include "XObjectArray.h"

namespace opstest {

// An operand: its type and, when connected, how its source gets its value.
struct Operand
{
    OXGUID Type = OpType::None;
    bool Connected = false;
    std::function<void(OXParameter*)> Fill;
};

template <class T>
Operand Of(OXGUID type, const T& value)
{
    return { type, true, [value](OXParameter* source) { source->SetValue(&value, static_cast<int>(sizeof(T))); } };
}
inline Operand F(float value) { return Of(OpType::Float, value); }
inline Operand I(int32_t value) { return Of(OpType::Integer, value); }
inline Operand B(int32_t value) { return Of(OpType::Boolean, value); }
inline Operand V2(float x, float y) { return Of(OpType::Vector2D, Nu2DVector(x, y)); }
inline Operand V3(float x, float y, float z) { return Of(OpType::Vector, NuVector(x, y, z)); }
inline Operand Text(const char* text)
{
    const std::string copy = text;
    return { OpType::String, true,
             [copy](OXParameter* source) { source->SetValue(copy.c_str(), static_cast<int>(copy.size()) + 1); } };
}
inline Operand List(std::vector<OX_ID> ids)
{
    return { OpType::Collection, true, [ids](OXParameter* source) {
                XObjectArray* list = *static_cast<XObjectArray**>(source->GetWriteDataPtr());
                for (OX_ID id : ids)
                    list->PushBack(id);
            } };
}
inline Operand Object(OXGUID type, OXObject* object) { return Of(type, object ? object->GetID() : OX_ID(0)); }
inline Operand Unconnected(OXGUID type) { return { type, false, nullptr }; }
inline Operand Nothing() { return {}; }

inline uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Bit for bit (so -0 differs from 0), as NaN for a NaN, or within a tolerance.
inline void ExpectFloat(float actual, float expected, float tolerance, const std::string& label)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << label << ": " << actual;
    else if (tolerance == 0.0f)
        EXPECT_EQ(BitsOf(actual), BitsOf(expected)) << label << ": " << actual << " instead of " << expected;
    else
        EXPECT_NEAR(actual, expected, tolerance) << label;
}

class OperationTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Parameters = m_Context->GetParameterManager();
        ASSERT_EQ(InitParameterOps(m_Context), OX_OK);
        m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    }

    // The source parameter of a connected operand.
    OXParameter* SourceOf(const Operand& operand)
    {
        OXParameterLocal* source = m_Context->CreateOXParameterLocal(nullptr, operand.Type);
        EXPECT_NE(source, nullptr);
        if (source && operand.Fill)
            operand.Fill(source);
        return source;
    }

    OXParameterOperation* MakeOperation(OXGUID operation, OXGUID result, const Operand& first, const Operand& second)
    {
        auto* object = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        EXPECT_NE(object, nullptr);
        object->Reconstruct(nullptr, operation, result, first.Type, second.Type);
        EXPECT_NE(object->GetOperationFunction(), nullptr) << m_Parameters->OperationGuidToName(operation);
        if (first.Connected)
            object->GetFirstOperand()->SetDirectSource(SourceOf(first));
        if (second.Connected)
            object->GetSecondOperand()->SetDirectSource(SourceOf(second));
        return object;
    }

    // The result after one evaluation; prefill gives the result a value first,
    // to see whether the function leaves it unchanged.
    OXParameterOut* Run(OXGUID operation, OXGUID result, const Operand& first, const Operand& second,
                        const std::function<void(OXParameter*)>& prefill = nullptr)
    {
        OXParameterOperation* object = MakeOperation(operation, result, first, second);
        OXParameterOut* output = object->GetResult();
        if (prefill)
            prefill(output);
        const bool connected =
            (first.Connected || first.Type == OpType::None) && (second.Connected || second.Type == OpType::None);
        if (connected) {
            output->GetReadDataPtr(1);
        } else if (OXOperationFunction function = object->GetOperationFunction()) {
            function(m_Context, output, object->GetFirstOperand(), object->GetSecondOperand());
        }
        return output;
    }

    template <class T>
    T Compute(OXGUID operation, OXGUID result, const Operand& first, const Operand& second)
    {
        return ValueOf<T>(Run(operation, result, first, second));
    }

    // The result computed over a previous value.
    template <class T>
    T ComputeOver(const T& previous, OXGUID operation, OXGUID result, const Operand& first, const Operand& second)
    {
        return ValueOf<T>(Run(operation, result, first, second, [previous](OXParameter* output) {
            output->SetValue(&previous, static_cast<int>(sizeof(T)));
        }));
    }

    template <class T>
    static T ValueOf(OXParameter* parameter)
    {
        T value;
        std::memset(static_cast<void*>(&value), 0, sizeof(T));
        const void* data = parameter->GetReadDataPtr(0);
        if (data && parameter->GetDataSize() >= static_cast<int>(sizeof(T)))
            std::memcpy(static_cast<void*>(&value), data, sizeof(T));
        return value;
    }

    OXParameterManager* m_Parameters = nullptr;
    std::vector<std::string> m_Console;
};

} // namespace opstest
