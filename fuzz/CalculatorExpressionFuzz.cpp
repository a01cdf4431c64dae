// The Calculator's expression language on any text: compiled over input
// parameters of every kind it knows and of one it refuses, evaluated, and
// written to a "Float" or a "Vector". Input: one byte of choices (bit 0 a
// "Vector" result, bit 1 a behaviour of the first version), then the text.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "LogicsFuzzContext.h"
#include "NuVector.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

namespace {

constexpr OXGUID CalculatorGuid(0x4BC209B8, 0x5B3679B0);

// The sources of a to e, made once: a float, a vector, an integer, a
// percentage and a text.
class Sources
{
public:
    explicit Sources(OXContext* context)
    {
        Add(context, OXTYPE_FLOAT, 1.5f);
        Add(context, OXTYPE_VECTOR, NuVector(1.0f, -2.0f, 0.5f));
        Add(context, OXTYPE_INT, int32_t(-7));
        Add(context, OXTYPE_PERCENTAGE, 0.25f);
        Add(context, OXTYPE_STRING, '\0');
    }

    void Feed(OXBehavior* block) const
    {
        for (size_t index = 0; index < std::size(m_Sources); ++index) {
            OXParameterIn* input = block->GetInputParameter(static_cast<int>(index) + 1);
            if (!input)
                input = block->CreateInputParameter("b", m_Sources[index]->GetType());
            input->SetType(m_Sources[index]->GetType());
            input->SetDirectSource(m_Sources[index]);
        }
    }

private:
    template <class T>
    void Add(OXContext* context, OXGUID type, const T& value)
    {
        OXParameterLocal* source = context->CreateOXParameterLocal("source", type);
        if (source)
            source->SetValue(&value, sizeof(T));
        m_Sources[m_Count++] = source;
    }

    OXParameterLocal* m_Sources[5] = {};
    size_t m_Count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LogicsFuzzContext environment;
    OXContext* context = environment.Context();
    if (!context || !data || size == 0)
        return 0;
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!block || block->InitFromGuid(CalculatorGuid) != OX_OK) {
        context->DestroyObject(block);
        return 0;
    }
    const uint8_t choices = data[0];
    if (choices & 1)
        block->GetOutputParameter(0)->SetGUID(OXTYPE_VECTOR);
    if (choices & 2)
        block->SetVersion(0x00010000);
    static const Sources sources(context);
    sources.Feed(block);

    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    OXParameterLocal* expression = context->CreateOXParameterLocal("expression", OXTYPE_STRING);
    expression->SetValue(text.c_str(), static_cast<int>(text.size() + 1));
    block->GetInputParameter(0)->SetDirectSource(expression);
    block->CallCallbackFunction(OXCB_LOAD);
    // Twice: the second run finds the program compiled by the first.
    for (int run = 0; run < 2; ++run) {
        block->ActivateInput(0, 1);
        block->ExecuteFunction();
    }
    // Message 2 frees the program, as an authoring host sends it.
    block->CallCallbackFunction(2);
    context->DestroyObject(block);
    context->DestroyObject(expression);
    return 0;
}
