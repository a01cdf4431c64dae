// Vertex and pixel shaders: creation from function code, selection and
// float constants.
#include "OXDX9PixelShaderDesc.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9VertexShaderDesc.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Keeps vertex and pixel shaders in tables indexed by number, and passes selections and constants
// on to the device. Creation fills a slot through one template shared by both kinds. Selection
// looks the slot up, treats 0 as no shader, and remembers the current number to skip repeated
// device calls. Constants are range-checked and, if need be, realigned before they are sent.
constexpr int VertexShaderRegisters = 256;
constexpr int PixelShaderRegisters = 224;
constexpr size_t RegisterBytes = 16;

// Subtracting instead of adding first and count avoids integer overflow. With 256 registers and
// first at 250, a count of 6 passes and 7 fails; a first past the end leaves nothing that a
// positive count could fit.
bool ConstantsFit(int first, const void* data, int count, int registers)
{
    // A negative first register would reach the device as a huge unsigned one.
    return data && first >= 0 && count > 0 && count <= registers - first;
}

// The device reads the constants as floats: an unaligned block is copied first.
const float* AlignedConstants(const void* data, int count, std::vector<float>& copy)
{
    // The result points either into the caller's data or into copy, so copy must outlive the
    // device call that reads it.
    if (reinterpret_cast<uintptr_t>(data) % alignof(float) == 0)
        return static_cast<const float*>(data);
    copy.resize(static_cast<size_t>(count) * 4);
    std::memcpy(copy.data(), data, static_cast<size_t>(count) * RegisterBytes);
    return copy.data();
}

} // namespace

template <class Desc, class Base>
int OXDX9RasterizerContext::CreateShaderObject(XArray<Base*>& table, int index, const Base* desc)
{
    if (index < 0 || index >= table.Size() || !desc || !m_Device || !desc->Function || desc->FunctionSize == 0)
        return 0;
    // When the caller passes the stored descriptor itself, it is rebuilt in place: replacing it
    // would delete the very object that was passed in.
    if (table[index] == desc) {
        Desc* stored = static_cast<Desc*>(table[index]);
        stored->Owner = this;
        stored->ReleaseShader();
        return SUCCEEDED(stored->CreateShader(m_Device)) ? 1 : 0;
    }
    Desc* created = new Desc(desc->Function, desc->FunctionSize, this);
    const HRESULT result = created->CreateShader(m_Device);
    // A lost device is not a reason to drop the descriptor: it takes the slot and keeps the
    // function code, though the call returns 0 while it has no shader. Any other failure leaves
    // the old occupant untouched.
    if (FAILED(result) && result != D3DERR_DEVICELOST) {
        delete created;
        return 0;
    }
    delete table[index];
    table[index] = created;
    return created->Shader ? 1 : 0;
}

int OXDX9RasterizerContext::CreateVertexShaderObject(int index, const OXVertexShaderDesc* desc)
{
    return CreateShaderObject<OXDX9VertexShaderDesc>(m_VertexShaders, index, desc);
}

int OXDX9RasterizerContext::CreatePixelShaderObject(int index, const OXPixelShaderDesc* desc)
{
    return CreateShaderObject<OXDX9PixelShaderDesc>(m_PixelShaders, index, desc);
}

int OXDX9RasterizerContext::SetVertexShader(int shader)
{
    if (!m_Device)
        return 0;
    if (shader == 0) {
        m_CurrentVertexShader = 0;
        // Forgetting the vertex format makes the next draw set it up again for drawing without a
        // shader.
        m_CurrentFVF = 0;
        return SUCCEEDED(m_Device->SetVertexShader(nullptr)) ? 1 : 0;
    }
    if (shader < 0 || shader >= m_VertexShaders.Size() || !m_VertexShaders[shader])
        return 0;
    auto* desc = static_cast<OXDX9VertexShaderDesc*>(m_VertexShaders[shader]);
    // Tested before the shortcut below, so a current shader that has lost its device object
    // reports failure instead of success.
    if (!desc->Shader)
        return 0;
    if (shader == m_CurrentVertexShader)
        return 1;
    m_CurrentVertexShader = shader;
    // The next draw binds the declaration that goes with the shader.
    m_CurrentFVF = 0;
    return SUCCEEDED(m_Device->SetVertexShader(desc->Shader)) ? 1 : 0;
}

int OXDX9RasterizerContext::SetPixelShader(int shader)
{
    if (!m_Device)
        return 0;
    if (shader == 0) {
        m_CurrentPixelShader = 0;
        return SUCCEEDED(m_Device->SetPixelShader(nullptr)) ? 1 : 0;
    }
    if (shader < 0 || shader >= m_PixelShaders.Size() || !m_PixelShaders[shader])
        return 0;
    auto* desc = static_cast<OXDX9PixelShaderDesc*>(m_PixelShaders[shader]);
    if (!desc->Shader)
        return 0;
    if (shader == m_CurrentPixelShader)
        return 1;
    m_CurrentPixelShader = shader;
    return SUCCEEDED(m_Device->SetPixelShader(desc->Shader)) ? 1 : 0;
}

int OXDX9RasterizerContext::SetVertexShaderConstant(int registerIndex, const void* data, int count)
{
    // A range that doesn't fit is refused whole; no part of it is written.
    if (!m_Device || !ConstantsFit(registerIndex, data, count, VertexShaderRegisters))
        return 0;
    std::vector<float> copy;
    return SUCCEEDED(m_Device->SetVertexShaderConstantF(static_cast<UINT>(registerIndex),
                                                        AlignedConstants(data, count, copy), static_cast<UINT>(count)))
               ? 1
               : 0;
}

int OXDX9RasterizerContext::SetPixelShaderConstant(int registerIndex, const void* data, int count)
{
    // The same check against the smaller pixel register file: from register 220, 4 registers fit
    // and 5 are refused.
    if (!m_Device || !ConstantsFit(registerIndex, data, count, PixelShaderRegisters))
        return 0;
    std::vector<float> copy;
    return SUCCEEDED(m_Device->SetPixelShaderConstantF(static_cast<UINT>(registerIndex),
                                                       AlignedConstants(data, count, copy), static_cast<UINT>(count)))
               ? 1
               : 0;
}
