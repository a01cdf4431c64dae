/*
 * Answers an application's questions about a vertex declaration: its device, with a reference
 * added, and its elements.
 */
#include "NuGLVertexDeclaration.h"

#include "NuGLDevice.h"

#include <algorithm>

HRESULT NuGLVertexDeclaration::GetDevice(IDirect3DDevice9** device)
{
    if (!device || !m_Device)
        return D3DERR_INVALIDCALL;
    m_Device->AddRef();
    *device = m_Device;
    return D3D_OK;
}

HRESULT NuGLVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = static_cast<UINT>(m_Elements.size());
    // A null array asks for the count alone, so callers can size theirs first.
    if (elements)
        std::copy(m_Elements.begin(), m_Elements.end(), elements);
    return D3D_OK;
}
