/*
 * Owns the element array behind a reference-counted Direct3D object, whose counting and device
 * link come from the shared NuGLObject base.
 */
#pragma once
// A vertex declaration: its elements, kept as given.
#include "NuD3D9Interfaces.h"
#include "NuGLObject.h"

#include <vector>

class NuGLVertexDeclaration final : public IDirect3DVertexDeclaration9, public NuGLObject
{
public:
    // Taken by value and moved in, so the caller's own array may change or go away afterwards.
    NuGLVertexDeclaration(NuGLDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
        : NuGLObject(device, false), m_Elements(std::move(elements))
    {
    }

    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    // The elements with their end marker.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_Elements; }

private:
    std::vector<D3DVERTEXELEMENT9> m_Elements;
};
