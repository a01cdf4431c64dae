// Feeds outside text to the text-to-value callbacks of every built-in
// parameter type (and of a declared structure), then writes the value back
// as text the way engine callers do: length first, then a buffer of that size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameter.h"
#include "OXParameterManager.h"

namespace {

constexpr OXGUID StructureType(0xF0221E57, 0x7E47);

// A parameter of every type that has a text form.
class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        if (!m_Context)
            return;
        OXParameterManager* manager = m_Context->GetParameterManager();
        manager->RegisterNewStructure(StructureType, "Fuzz Structure", "Angle,Name,Mode",
                                      OXGUID(0x11262CF5, 0x30B0233A), OXGUID(0x6BD010E2, 0x115617EA),
                                      OXGUID(0x745655A9, 0x61BB29A1));
        for (int type = 0; type < manager->GetParameterTypesCount(); ++type) {
            OXParameterTypeDesc* description = manager->GetParameterTypeDescription(type);
            if (!description || !description->StringFunction)
                continue;
            auto* parameter = OXParameter::Cast(m_Context->CreateObject(OXCID_PARAMETER, "fuzzed"));
            if (parameter) {
                parameter->SetType(type);
                m_Parameters.push_back(parameter);
            }
        }
    }
    const std::vector<OXParameter*>& Parameters() const { return m_Parameters; }

private:
    std::vector<OXParameter*> m_Parameters;
};

const std::vector<OXParameter*>& Parameters()
{
    static FuzzEnvironment environment;
    return environment.Parameters();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<OXParameter*>& parameters = Parameters();
    if (parameters.empty() || size < 1 || size > 1 << 16)
        return 0;
    OXParameter* parameter = parameters[data[0] % parameters.size()];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    parameter->SetStringValue(text.data());

    const int length = parameter->GetStringValue(nullptr, 0);
    if (length > 0) {
        std::vector<char> written(static_cast<size_t>(length));
        parameter->GetStringValue(written.data(), 0);
        // What was written reads back without complaint.
        written.push_back('\0');
        parameter->SetStringValue(written.data());
    }
    return 0;
}
