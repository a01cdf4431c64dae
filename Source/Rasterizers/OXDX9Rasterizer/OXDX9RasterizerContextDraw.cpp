// Vertex and index buffers, the shared dynamic buffers of client geometry,
// vertex streams and declarations, and the draws.
#include "OXD3DXFunctions.h"
#include "OXDX9IndexBufferDesc.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9VertexBufferDesc.h"
#include "OXDX9VertexDeclaration.h"
#include "OXDX9VertexShaderDesc.h"
#include "OXVertexFormat.h"

#include <cstring>

namespace {

// Moves the engine's lock flags onto Direct3D's bits: 1 becomes 0x1000, D3DLOCK_NOOVERWRITE, and 2
// becomes 0x2000, D3DLOCK_DISCARD. LockVertexBuffer shifts by this, while LockIndexBuffer compares
// the two values itself.
constexpr uint32_t EngineLockShift = 12;
// Smallest capacity, in indices, given to a shared dynamic index buffer, so that many small draws
// can be appended before a discard is needed.
constexpr uint32_t MinimumDynamicIndices = 10000;
constexpr uint32_t DynamicIndexSlack = 100;
// Index buffers are created as D3DFMT_INDEX16, so this size must stay in step with that format.
constexpr UINT IndexBytes = sizeof(uint16_t);

// Turns a vertex or index count into the primitive count Direct3D expects. Leftover elements of a
// list are dropped: 8 indices of a triangle list give 2 triangles. Strips and fans share vertices,
// so 8 give 6 triangles. Too short an input can give 0 or less, for example -1 for a strip of one
// vertex, so callers test the result before casting it to unsigned.
int PrimitiveCount(NU_PRIMITIVE_TYPE type, int count)
{
    switch (type) {
    case NU_LINELIST:
        return count / 2;
    case NU_LINESTRIP:
        return count - 1;
    case NU_TRIANGLELIST:
        return count / 3;
    case NU_TRIANGLESTRIP:
    case NU_TRIANGLEFAN:
        return count - 2;
    default:
        return count;
    }
}

// Index buffers are write-only whether dynamic or not, so a lock on one must not be used to read
// indices back.
DWORD IndexBufferUsage(bool dynamic, bool softwareProcessing)
{
    return (dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY) |
           (softwareProcessing ? D3DUSAGE_SOFTWAREPROCESSING : 0);
}

// The cast is unchecked: the entry must really be the derived type, as those made by
// CreateVertexBufferObject are. Null stays null, so callers can test the result.
OXDX9VertexBufferDesc* DX9VertexBuffer(OXVertexBufferDesc* desc)
{
    return static_cast<OXDX9VertexBufferDesc*>(desc);
}

OXDX9IndexBufferDesc* DX9IndexBuffer(OXIndexBufferDesc* desc)
{
    return static_cast<OXDX9IndexBufferDesc*>(desc);
}

// Position and Capacity give LockDynamic one view of vertex and index descriptors, whose fields
// have different names. Position returns a reference because LockDynamic writes the new append
// position through it.
template <class Desc>
uint32_t& Position(Desc& desc);
template <>
uint32_t& Position(OXDX9VertexBufferDesc& desc)
{
    return desc.CurrentVCount;
}
template <>
uint32_t& Position(OXDX9IndexBufferDesc& desc)
{
    return desc.CurrentICount;
}

uint32_t Capacity(const OXDX9VertexBufferDesc& desc)
{
    return desc.MaxVertexCount;
}
uint32_t Capacity(const OXDX9IndexBufferDesc& desc)
{
    return desc.MaxIndexCount;
}

} // namespace

// Creates the Direct3D buffer first and touches the table only once that has succeeded, so a
// failure leaves the slot as it was. The slot then either gets the buffer put into its existing
// descriptor or a new descriptor in place of the old one.
int OXDX9RasterizerContext::CreateVertexBufferObject(int index, const OXVertexBufferDesc* desc)
{
    if (!desc || !m_Device || index < 0 || index >= m_VertexBuffers.Size())
        return 0;
    const DWORD usage = ((desc->Flags & OX_BUFFER_DYNAMIC) ? D3DUSAGE_DYNAMIC : 0) |
                        ((desc->Flags & OX_BUFFER_WRITEONLY) ? D3DUSAGE_WRITEONLY : 0);
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(m_Device->CreateVertexBuffer(desc->MaxVertexCount * desc->VertexSize, usage, desc->VertexFormat,
                                            D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer)
        return 0;
    // The caller may pass the very descriptor the slot holds, which recreates its buffer in place.
    // Replacing the descriptor here would delete the object that desc points to.
    if (m_VertexBuffers[index] == desc) {
        OXDX9VertexBufferDesc* stored = DX9VertexBuffer(m_VertexBuffers[index]);
        stored->Flags |= OX_BUFFER_VALID;
        // The descriptor owns one reference to its buffer, so the old one is released before the
        // pointer is overwritten.
        if (stored->Buffer)
            stored->Buffer->Release();
        stored->Buffer = buffer;
        return 1;
    }
    auto* created = new OXDX9VertexBufferDesc;
    // The fields are copied into a descriptor the table owns; the caller's desc is not kept.
    created->Flags = desc->Flags | OX_BUFFER_VALID;
    created->VertexFormat = desc->VertexFormat;
    created->MaxVertexCount = desc->MaxVertexCount;
    created->VertexSize = desc->VertexSize;
    created->CurrentVCount = desc->CurrentVCount;
    created->Buffer = buffer;
    delete m_VertexBuffers[index];
    m_VertexBuffers[index] = created;
    return 1;
}

// Works like CreateVertexBufferObject, with a fixed 16-bit element. The usage also follows the
// device's vertex processing mode, since software processing needs its own usage flag.
int OXDX9RasterizerContext::CreateIndexBufferObject(int index, const OXIndexBufferDesc* desc)
{
    if (!desc || !m_Device || index < 0 || index >= m_IndexBuffers.Size())
        return 0;
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (FAILED(m_Device->CreateIndexBuffer(desc->MaxIndexCount * IndexBytes,
                                           IndexBufferUsage((desc->Flags & OX_BUFFER_DYNAMIC) != 0,
                                                            m_SoftwareVertexProcessing != 0),
                                           D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer)
        return 0;
    // Same in-place case as for vertex buffers: desc is the slot's own descriptor and must
    // survive, so only its buffer is exchanged.
    if (m_IndexBuffers[index] == desc) {
        OXDX9IndexBufferDesc* stored = DX9IndexBuffer(m_IndexBuffers[index]);
        stored->Flags |= OX_BUFFER_VALID;
        if (stored->Buffer)
            stored->Buffer->Release();
        stored->Buffer = buffer;
        return 1;
    }
    auto* created = new OXDX9IndexBufferDesc;
    created->Flags = desc->Flags | OX_BUFFER_VALID;
    created->MaxIndexCount = desc->MaxIndexCount;
    created->CurrentICount = desc->CurrentICount;
    created->Buffer = buffer;
    delete m_IndexBuffers[index];
    m_IndexBuffers[index] = created;
    return 1;
}

// Returns a pointer to the vertex startVertex, or null on failure. Start and count are turned into
// bytes with the descriptor's vertex size. After a successful lock, UnlockVertexBuffer must be
// called before the buffer is drawn from.
void* OXDX9RasterizerContext::LockVertexBuffer(int vertexBuffer, int startVertex, int vertexCount, uint32_t lockFlags)
{
    if (vertexBuffer < 0 || vertexBuffer >= m_VertexBuffers.Size() || !m_VertexBuffers[vertexBuffer])
        return nullptr;
    OXDX9VertexBufferDesc* desc = DX9VertexBuffer(m_VertexBuffers[vertexBuffer]);
    void* data = nullptr;
    if (!desc->Buffer ||
        FAILED(desc->Buffer->Lock(static_cast<UINT>(startVertex) * desc->VertexSize,
                                  static_cast<UINT>(vertexCount) * desc->VertexSize, &data, lockFlags << EngineLockShift)))
        return nullptr;
    return data;
}

int OXDX9RasterizerContext::UnlockVertexBuffer(int vertexBuffer)
{
    if (vertexBuffer < 0 || vertexBuffer >= m_VertexBuffers.Size() || !m_VertexBuffers[vertexBuffer])
        return 0;
    OXDX9VertexBufferDesc* desc = DX9VertexBuffer(m_VertexBuffers[vertexBuffer]);
    return desc->Buffer && SUCCEEDED(desc->Buffer->Unlock()) ? 1 : 0;
}

void* OXDX9RasterizerContext::LockIndexBuffer(int indexBuffer, int startIndex, int indexCount, uint32_t lockFlags)
{
    if (indexBuffer < 0 || indexBuffer >= m_IndexBuffers.Size() || !m_IndexBuffers[indexBuffer])
        return nullptr;
    OXDX9IndexBufferDesc* desc = DX9IndexBuffer(m_IndexBuffers[indexBuffer]);
    // The start must lie inside the buffer, which also keeps the subtractions below from wrapping
    // round.
    if (!desc->Buffer || startIndex < 0 || static_cast<uint32_t>(startIndex) >= desc->MaxIndexCount)
        return nullptr;
    const uint32_t first = static_cast<uint32_t>(startIndex);
    uint32_t count = indexCount > 0 ? static_cast<uint32_t>(indexCount) : 0;
    // A count of zero or less, or one that runs past the end, means the rest of the buffer. With
    // room for 100 indices and a start of 90, both 0 and 20 lock 10 indices.
    if (count == 0 || count > desc->MaxIndexCount - first)
        count = desc->MaxIndexCount - first;
    // Only the exact values 1 and 2 select a special lock; any other value gives an ordinary lock.
    const DWORD flags = lockFlags == 1 ? D3DLOCK_NOOVERWRITE : lockFlags == 2 ? D3DLOCK_DISCARD : 0;
    void* data = nullptr;
    if (FAILED(desc->Buffer->Lock(first * IndexBytes, count * IndexBytes, &data, flags)))
        return nullptr;
    return data;
}

int OXDX9RasterizerContext::UnlockIndexBuffer(int indexBuffer)
{
    if (indexBuffer < 0 || indexBuffer >= m_IndexBuffers.Size() || !m_IndexBuffers[indexBuffer])
        return 0;
    OXDX9IndexBufferDesc* desc = DX9IndexBuffer(m_IndexBuffers[indexBuffer]);
    return desc->Buffer && SUCCEEDED(desc->Buffer->Unlock()) ? 1 : 0;
}

// Appends behind what the buffer holds; a full buffer (or a refused
// append) is discarded and filled from its start.
template <class Desc>
void* OXDX9RasterizerContext::LockDynamic(Desc& desc, uint32_t count, uint32_t elementSize, uint32_t& start)
{
    // A reference into the descriptor, so the assignment at the end moves the append position for
    // the next call.
    uint32_t& position = Position(desc);
    void* data = nullptr;
    start = position;
    // The first test keeps the unsigned subtraction from wrapping. D3DLOCK_NOOVERWRITE promises
    // Direct3D that ranges used by earlier draws stay untouched, which holds because the lock
    // starts behind them. Example: with capacity 10000 and position 9990, 20 elements do not fit
    // in the remaining 10, so the buffer is discarded, start becomes 0 and position 20.
    if (Capacity(desc) < position || Capacity(desc) - position < count ||
        FAILED(desc.Buffer->Lock(position * elementSize, count * elementSize, &data, D3DLOCK_NOOVERWRITE))) {
        start = 0;
        data = nullptr;
        // Discarding lets the driver supply fresh memory while earlier draws still use the old
        // contents. The count is not compared with the capacity here, so the caller must choose a
        // buffer that can hold the whole request.
        if (FAILED(desc.Buffer->Lock(0, count * elementSize, &data, D3DLOCK_DISCARD)))
            return nullptr;
    }
    // Reached only with a successful lock; when both locks fail, the position keeps its old value.
    position = start + count;
    return data;
}
// Sprites fill the shared vertex buffers too.
template void* OXDX9RasterizerContext::LockDynamic(OXDX9VertexBufferDesc& desc, uint32_t count, uint32_t elementSize,
                                                   uint32_t& start);

// Draws client geometry by appending it to a shared dynamic vertex buffer picked by format, size
// and clipping, then passes the place where it landed to DrawFromVertexBuffer. Missing data or an
// empty vertex count is a failure.
int OXDX9RasterizerContext::DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
                                          OXDrawPrimitiveData* data)
{
    if (!data || data->VertexCount <= 0)
        return 0;
    // Direct3D draws must lie between BeginScene and EndScene, so a scene is opened on demand.
    if (!m_SceneBegined && !BeginScene())
        return 0;
    uint32_t vertexSize = 0;
    const NU_VERTEX_FORMAT format = GetVertexFormatFromFlags(data->Flags, vertexSize);
    const uint32_t clipping = (data->Flags & OX_DP_DOCLIP) ? 1 : 0;
    if (!SetRenderState(NU_RS_CLIPPING, clipping))
        return 0;
    const uint32_t vertexCount = static_cast<uint32_t>(data->VertexCount);
    const int slot = GetDynamicVertexBuffer(format, vertexCount, vertexSize, clipping);
    OXDX9VertexBufferDesc* buffer = DX9VertexBuffer(GetVertexBufferData(slot));
    if (!buffer || !buffer->Buffer)
        return 0;
    uint32_t start = 0;
    auto* vertices = static_cast<uint8_t*>(LockDynamic(*buffer, vertexCount, buffer->VertexSize, start));
    if (!vertices)
        return 0;
    CopyDrawPrimitiveToVertexBuffer(vertices, format, vertexSize, *data);
    // The buffer has to be unlocked before it can be drawn from.
    if (FAILED(buffer->Buffer->Unlock()))
        return 0;
    // The caller's indices count from its own first vertex; passing start as the base vertex
    // shifts them without rewriting them.
    return DrawFromVertexBuffer(type, buffer, static_cast<int>(start), data->VertexCount, indices, indexCount, clipping);
}

int OXDX9RasterizerContext::DrawPrimitiveVB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int startVertex, int vertexCount,
                                            uint16_t* indices, int indexCount)
{
    OXDX9VertexBufferDesc* buffer = DX9VertexBuffer(GetVertexBufferData(vertexBuffer));
    // The whole vertex range must fit in the buffer. Indices are optional, but when given they
    // need a positive count.
    if (vertexCount <= 0 || startVertex < 0 || !buffer || !buffer->Buffer || (indices && indexCount <= 0) ||
        buffer->MaxVertexCount < static_cast<uint32_t>(startVertex) + static_cast<uint32_t>(vertexCount))
        return 0;
    if (!m_SceneBegined && !BeginScene())
        return 0;
    // The final 1 selects the shared index buffer for clipped draws; the clipping render state
    // itself is not changed here.
    return DrawFromVertexBuffer(type, buffer, startVertex, vertexCount, indices, indexCount, 1);
}

// Draws from two stored buffers, so no geometry is copied. Both ranges are checked against the
// buffer capacities before a scene is opened or device state is changed.
int OXDX9RasterizerContext::DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int indexBuffer, int minVertex,
                                              int vertexCount, int startIndex, int indexCount)
{
    OXDX9VertexBufferDesc* vertices = DX9VertexBuffer(GetVertexBufferData(vertexBuffer));
    OXDX9IndexBufferDesc* indices = DX9IndexBuffer(GetIndexBufferData(indexBuffer));
    if (vertexCount <= 0 || indexCount <= 0 || minVertex < 0 || startIndex < 0 || !vertices || !indices ||
        !vertices->Buffer || !indices->Buffer ||
        vertices->MaxVertexCount < static_cast<uint32_t>(minVertex) + static_cast<uint32_t>(vertexCount) ||
        indices->MaxIndexCount < static_cast<uint32_t>(startIndex) + static_cast<uint32_t>(indexCount))
        return 0;
    if (!m_SceneBegined && !BeginScene())
        return 0;
    SetupVertexStreams(vertices->Buffer, vertices->VertexFormat, 0, vertices->VertexSize);
    const int primitives = PrimitiveCount(type, indexCount);
    // Too few indices for one primitive is a failure here, whereas DrawFromVertexBuffer reports
    // success for it.
    if (primitives <= 0 || FAILED(m_Device->SetIndices(indices->Buffer)))
        return 0;
    // minVertex is passed as the base vertex and is added to each index, so the indices count from
    // minVertex and not from the start of the buffer.
    return SUCCEEDED(m_Device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type), minVertex, 0,
                                                    static_cast<UINT>(vertexCount), static_cast<UINT>(startIndex),
                                                    static_cast<UINT>(primitives)))
               ? 1
               : 0;
}

// Returns the shared index buffer for the clipping mode, replacing it when it is too small for the
// request. The context keeps ownership of the result, and null means the creation failed.
OXDX9IndexBufferDesc* OXDX9RasterizerContext::DynamicIndexBuffer(int indexCount, uint32_t clipping)
{
    OXDX9IndexBufferDesc*& slot = m_DynamicIndexBuffers[clipping ? 1 : 0];
    if (slot && slot->Buffer && slot->MaxIndexCount >= static_cast<uint32_t>(indexCount))
        return slot;
    delete slot;
    // Cleared at once, so that a failed creation below does not leave the slot pointing at a
    // deleted descriptor.
    slot = nullptr;
    // The slack lets slightly larger requests reuse the buffer. 500 indices give the minimum of
    // 10000; 9950 give 10050.
    const uint32_t room = static_cast<uint32_t>(indexCount) + DynamicIndexSlack > MinimumDynamicIndices
                              ? static_cast<uint32_t>(indexCount) + DynamicIndexSlack
                              : MinimumDynamicIndices;
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (FAILED(m_Device->CreateIndexBuffer(room * IndexBytes, IndexBufferUsage(true, m_SoftwareVertexProcessing != 0),
                                           D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer)
        return nullptr;
    slot = new OXDX9IndexBufferDesc;
    slot->Flags = OX_BUFFER_VALID | OX_BUFFER_DYNAMIC;
    slot->MaxIndexCount = room;
    slot->CurrentICount = 0;
    slot->Buffer = buffer;
    return slot;
}

int OXDX9RasterizerContext::DrawFromVertexBuffer(NU_PRIMITIVE_TYPE type, OXDX9VertexBufferDesc* buffer, int startVertex,
                                                 int vertexCount, const uint16_t* indices, int indexCount,
                                                 uint32_t clipping)
{
    if (!buffer || !m_Device)
        return 0;
    // Nothing to draw counts as success.
    if (vertexCount == 0 || (indices && indexCount <= 0))
        return 1;
    uint32_t firstIndex = 0;
    OXDX9IndexBufferDesc* indexBuffer = nullptr;
    if (indices) {
        indexBuffer = DynamicIndexBuffer(indexCount, clipping);
        if (!indexBuffer)
            return 0;
        // DynamicIndexBuffer has ensured room for indexCount, so the discarding lock also fits.
        // firstIndex receives the place where the indices start and is needed by the draw call.
        void* locked = LockDynamic(*indexBuffer, static_cast<uint32_t>(indexCount), IndexBytes, firstIndex);
        if (!locked)
            return 0;
        std::memcpy(locked, indices, static_cast<size_t>(indexCount) * IndexBytes);
        if (FAILED(indexBuffer->Buffer->Unlock()))
            return 0;
    }
    SetupVertexStreams(buffer->Buffer, buffer->VertexFormat, 0, buffer->VertexSize);
    const int primitives = PrimitiveCount(type, indices ? indexCount : vertexCount);
    if (primitives <= 0)
        return 1;
    HRESULT result;
    // Direct3D 9 does not accept point lists in indexed draws, so they take the plain path.
    if (indices && type != NU_POINTLIST) {
        if (FAILED(m_Device->SetIndices(indexBuffer->Buffer)))
            return 0;
        // startVertex is the base added to each index: with a start of 300, index 5 reads vertex
        // 305.
        result = m_Device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type), startVertex, 0,
                                                static_cast<UINT>(vertexCount), firstIndex, static_cast<UINT>(primitives));
    } else {
        result = m_Device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), static_cast<UINT>(startVertex),
                                         static_cast<UINT>(primitives));
    }
    return SUCCEEDED(result) ? 1 : 0;
}

// Prepares the device for drawing from a buffer: a vertex shader with a declaration when one is
// current and usable, otherwise the fixed-function format, then stream 0. Cached values save
// repeated device calls, so they must be cleared whenever the device loses this state.
void OXDX9RasterizerContext::SetupVertexStreams(IDirect3DVertexBuffer9* buffer, uint32_t format, UINT offset,
                                                UINT stride)
{
    if (!m_Device || !buffer || stride == 0)
        return;
    bool declared = false;
    // Index 0 stands for no vertex shader, and an index outside the table is treated the same way.
    OXDX9VertexShaderDesc* shader =
        m_CurrentVertexShader > 0 && m_CurrentVertexShader < m_VertexShaders.Size()
            ? static_cast<OXDX9VertexShaderDesc*>(m_VertexShaders[m_CurrentVertexShader])
            : nullptr;
    if (shader && shader->Shader) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        // Declarations are built once per format and kept in the table. A failed creation is not
        // stored, so the next draw tries again.
        if (!m_VertexDeclarations.LookUp(format, declaration) && CreateVertexDeclarationFromFVF(format, &declaration))
            m_VertexDeclarations.Insert(format, declaration);
        declared = declaration && SUCCEEDED(m_Device->SetVertexDeclaration(declaration)) &&
                   SUCCEEDED(m_Device->SetVertexShader(shader->Shader));
    }
    // Also taken when the declaration or the shader could not be set; the current shader is then
    // forgotten and drawing falls back to the fixed-function format.
    if (!declared) {
        if (m_CurrentVertexShader) {
            m_CurrentVertexShader = 0;
            if (FAILED(m_Device->SetVertexShader(nullptr)))
                return;
        }
        if (format != m_CurrentFVF) {
            m_CurrentFVF = format;
            if (FAILED(m_Device->SetFVF(format)))
                return;
        }
    }
    // The offset takes no part in this comparison; DrawFromVertexBuffer and DrawPrimitiveVBIB both
    // pass 0.
    if (buffer == m_CurrentStream && static_cast<int32_t>(stride) == m_CurrentStride)
        return;
    if (SUCCEEDED(m_Device->SetStreamSource(0, buffer, offset, stride))) {
        m_CurrentStream = buffer;
        m_CurrentStride = static_cast<int32_t>(stride);
    } else {
        // After a failure the bound stream is unknown, so the cache is emptied and the next call
        // sets the stream again.
        m_CurrentStream = nullptr;
        m_CurrentStride = 0;
    }
}

// Tries the D3DX helper first and falls back to the engine's own builder when the library is not
// loaded or its result is not accepted. On success the caller receives the declaration's
// reference; on failure a null pointer.
int OXDX9RasterizerContext::CreateVertexDeclarationFromFVF(uint32_t fvf, IDirect3DVertexDeclaration9** declaration)
{
    if (!m_Device || !declaration)
        return 0;
    *declaration = nullptr;
    if (D3DXFunctions.IsLoaded()) {
        D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
        if (SUCCEEDED(D3DXFunctions.DeclaratorFromFVF(fvf, elements)) &&
            SUCCEEDED(m_Device->CreateVertexDeclaration(elements, declaration)) && *declaration)
            return 1;
        *declaration = nullptr;
    }
    // The extra element leaves room for the end marker that closes a declaration.
    D3DVERTEXELEMENT9 elements[OXDX9MaxDeclarationElements + 1];
    BuildVertexElementsFromFVF(fvf, elements);
    if (FAILED(m_Device->CreateVertexDeclaration(elements, declaration)) || !*declaration) {
        *declaration = nullptr;
        return 0;
    }
    return 1;
}

// Forgets the cached bindings and clears the device to match, so the next SetupVertexStreams sets
// everything afresh. The cached values are cleared even without a device.
void OXDX9RasterizerContext::ResetStreamCache()
{
    m_CurrentStream = nullptr;
    m_CurrentStride = 0;
    m_CurrentVertexShader = 0;
    m_CurrentFVF = 0;
    m_CurrentPixelShader = 0;
    if (!m_Device)
        return;
    // Unbinding makes the device drop its own references to the vertex buffers, which would
    // otherwise keep them alive after their descriptors let go.
    for (UINT stream = 0; stream < StreamCount; ++stream)
        m_Device->SetStreamSource(stream, nullptr, 0, 0);
    m_Device->SetFVF(0);
    m_Device->SetVertexShader(nullptr);
}

void OXDX9RasterizerContext::ReleaseDynamicIndexBuffers()
{
    // Unbound first, so the device holds no reference to an index buffer whose descriptor is about
    // to be deleted.
    if (m_Device)
        m_Device->SetIndices(nullptr);
    for (OXDX9IndexBufferDesc*& buffer : m_DynamicIndexBuffers) {
        delete buffer;
        // An empty slot makes DynamicIndexBuffer create a new buffer at the next indexed draw, and
        // makes a repeated call here harmless.
        buffer = nullptr;
    }
}
