// Buffers, the shared dynamic buffers of client geometry, vertex streams
// and declarations, and the three ways of drawing.
#include "DX9RasterizerFixture.h"

#include "NuD3D9Formats.h"
#include "OXDX9IndexBufferDesc.h"
#include "OXDX9VertexBufferDesc.h"
#include "OXDX9VertexDeclaration.h"
#include "OXVertexFormat.h"

#include <cstring>
#include <vector>

namespace {

// Client vertices of a draw: positions, and normals or colours as the flags ask.
struct ClientVertices {
    // Extra takes its size from Positions, so Positions must stay declared ahead of it: members
    // are initialised in the order of their declaration. A count of 3 gives 9 floats in each.
    explicit ClientVertices(int count, uint32_t flags) : Positions(static_cast<size_t>(count) * 3), Extra(Positions.size())
    {
        // Positions holds 0, 1, 2 and so on, and Extra the same plus a half, so a value read back
        // from a buffer tells which array and which element it came from.
        for (size_t index = 0; index < Positions.size(); ++index) {
            Positions[index] = static_cast<float>(index);
            Extra[index] = 0.5f + static_cast<float>(index);
        }
        Data.VertexCount = count;
        Data.Flags = flags;
        // The pointers lead into this object's own vectors, so a copy of it would still point at
        // the original's data.
        Data.PositionPtr = Positions.data();
        Data.PositionStride = 12;
        // Normals, colours and coordinates share Extra at three floats a vertex; Flags decides
        // which of them a draw takes.
        Data.NormalPtr = Extra.data();
        Data.NormalStride = 12;
        Data.ColorPtr = Extra.data();
        Data.ColorStride = 12;
        Data.SpecularColorPtr = Extra.data();
        Data.SpecularColorStride = 12;
        Data.TexCoordPtr = Extra.data();
        Data.TexCoordStride = 12;
    }

    std::vector<float> Positions;
    std::vector<float> Extra;
    OXDrawPrimitiveData Data;
};

// Draws through one windowed context and checks what reached the recording device. A test that
// needs another adapter or a fresh context calls TearDown and SetUp again itself.
class OXDX9RasterizerContextDrawTest : public DX9RecordingFixture
{
protected:
    void SetUp() override
    {
        StartRasterizer();
        m_Context = CreateContext();
        // Drops the calls made during start-up, so the counts in a test cover its own work.
        Log().Clear();
    }
    // Makes a buffer of positions alone, 12 bytes a vertex, and passes on CreateObject's result: 1
    // when made, 0 when refused.
    int CreateVertexBuffer(int index, uint32_t count, uint32_t flags = OX_BUFFER_WRITEONLY)
    {
        OXVertexBufferDesc desc;
        desc.Flags = flags;
        desc.VertexFormat = NU_VF_POSITION;
        desc.MaxVertexCount = count;
        desc.VertexSize = 12;
        return m_Context->CreateObject(index, OX_RASTERIZER_OBJ_VERTEXBUFFER, &desc);
    }
    int CreateIndexBuffer(int index, uint32_t count, uint32_t flags = 0)
    {
        OXIndexBufferDesc desc;
        desc.Flags = flags;
        desc.MaxIndexCount = count;
        return m_Context->CreateObject(index, OX_RASTERIZER_OBJ_INDEXBUFFER, &desc);
    }
    OXDX9RasterizerContext* m_Context = nullptr;
};

TEST_F(OXDX9RasterizerContextDrawTest, ClientDrawsAppendToTheSharedBufferUntilItIsFull)
{
    ClientVertices vertices(100, OX_DP_TRANSFORM);
    for (int draw = 0; draw < 41; ++draw)
        ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &vertices.Data), 1);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 1u);
    // The size is in bytes: room for 4096 vertices of 12 bytes, far more than the 100 of the first
    // draw.
    EXPECT_TRUE(CallsOf("CreateVertexBuffer")[0].Is("CreateVertexBuffer", {4096 * 12, 0x208, NU_VF_POSITION, 0}));
    const std::vector<RecordedDeviceCall> locks = CallsOf("VertexBuffer::Lock");
    ASSERT_EQ(locks.size(), 41u);
    EXPECT_EQ(locks[0].Arguments[1], 0);
    // The second argument of a lock is its byte offset, so the second draw writes from 1200 on.
    // D3DLOCK_NOOVERWRITE promises the device that vertices already handed to it stay untouched,
    // which holds because each draw appends behind the last.
    EXPECT_EQ(locks[1].Arguments[1], 100 * 12);
    EXPECT_EQ(locks[1].Arguments[3], D3DLOCK_NOOVERWRITE);
    // 4000 vertices are in: the next 100 do not fit in 4096.
    EXPECT_TRUE(locks[40].Is("VertexBuffer::Lock", {locks[0].Arguments[0], 0, 100 * 12, D3DLOCK_DISCARD}));
    const std::vector<RecordedDeviceCall> draws = CallsOf("DrawPrimitive");
    ASSERT_EQ(draws.size(), 41u);
    // 100 vertices make 33 whole triangles with one vertex left over. The start vertex follows the
    // locks: 0, then 100, and 0 again once the buffer has been discarded.
    EXPECT_TRUE(draws[0].Is("DrawPrimitive", {D3DPT_TRIANGLELIST, 0, 33}));
    EXPECT_TRUE(draws[1].Is("DrawPrimitive", {D3DPT_TRIANGLELIST, 100, 33}));
    EXPECT_TRUE(draws[40].Is("DrawPrimitive", {D3DPT_TRIANGLELIST, 0, 33}));
    EXPECT_EQ(Log().Count("SetStreamSource"), 1u) << "the same buffer and stride stay bound";
    EXPECT_EQ(Log().Count("SetFVF"), 1u);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_CLIPPING, 0}), 1u);
    EXPECT_EQ(Log().Count("BeginScene"), 1u);
}

TEST_F(OXDX9RasterizerContextDrawTest, DynamicIndexBufferHasRoomForTheFirstDrawAndMore)
{
    struct Case {
        int Indices;
        int64_t Bytes;
    };
    // A large first draw gets 100 indices to spare, 12000 + 100 at 2 bytes each; a draw of 30
    // still gets room for 10000.
    const Case cases[] = {{12000, 12100 * 2}, {30, 10000 * 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Indices);
        // Each case needs a fresh context, because the size under test is the one chosen when the
        // first draw creates the buffer.
        TearDown();
        SetUp();
        ClientVertices vertices(3, OX_DP_TRANSFORM);
        // The indices all name vertex 1, which lies within the 3 vertices; only their number
        // matters here.
        std::vector<uint16_t> indices(static_cast<size_t>(test.Indices), 1);
        ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, indices.data(), test.Indices, &vertices.Data), 1);
        ASSERT_EQ(Log().Count("CreateIndexBuffer"), 1u);
        EXPECT_TRUE(CallsOf("CreateIndexBuffer")[0].Is("CreateIndexBuffer", {test.Bytes, 0x208, D3DFMT_INDEX16, 0}));
        EXPECT_TRUE(CallsOf("DrawIndexedPrimitive")[0].Is("DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 0, 0, 3, 0,
                                                                                   test.Indices / 3}));
    }
}

TEST_F(OXDX9RasterizerContextDrawTest, IndicesAppendAndClippedDrawsHaveABufferOfTheirOwn)
{
    ClientVertices vertices(4, OX_DP_TRANSFORM);
    uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, indices, 6, &vertices.Data), 1);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, indices, 6, &vertices.Data), 1);
    const std::vector<RecordedDeviceCall> draws = CallsOf("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // The second draw sits behind the first one's 4 vertices and 6 indices: base vertex 4, start
    // index 6. Its indices still count from 0, since the base vertex shifts them.
    EXPECT_TRUE(draws[1].Is("DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 4, 0, 4, 6, 2}));
    vertices.Data.Flags |= OX_DP_DOCLIP;
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, indices, 6, &vertices.Data), 1);
    EXPECT_EQ(Log().Count("CreateIndexBuffer"), 2u);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_CLIPPING, 1}), 1u);
    ASSERT_NE(m_Context->m_DynamicIndexBuffers[1], nullptr);
    // Slot 1 belongs to clipped draws and holds the 6 indices of the third draw; slot 0 keeps the
    // 12 of the two draws before it.
    EXPECT_EQ(m_Context->m_DynamicIndexBuffers[1]->CurrentICount, 6u);
    EXPECT_EQ(m_Context->m_DynamicIndexBuffers[0]->CurrentICount, 12u);
}

TEST_F(OXDX9RasterizerContextDrawTest, PrimitiveCountsDecideWhetherAnythingIsDrawn)
{
    ASSERT_EQ(CreateVertexBuffer(300, 8), 1);
    ASSERT_EQ(CreateIndexBuffer(1, 8), 1);
    // Two vertices make no triangle of a strip. The plain draw counts that as success and the
    // indexed one below as failure, but neither may reach the device.
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLESTRIP, 300, 0, 2, nullptr, 0), 1) << "nothing to draw";
    EXPECT_EQ(Log().Count("DrawPrimitive"), 0u);
    EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLESTRIP, 300, 1, 0, 4, 0, 2), 0);
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 0u);
    struct Case {
        NU_PRIMITIVE_TYPE Type;
        int Vertices;
        int64_t Primitives;
    };
    // Lists drop an incomplete primitive: 5 vertices make 2 lines and 7 make 2 triangles. A line
    // strip has one primitive fewer than its vertices, so 5 give 4, and triangle strips and fans
    // two fewer, so 5 give 3 and 6 give 4.
    const Case cases[] = {{NU_POINTLIST, 5, 5},     {NU_LINELIST, 5, 2},     {NU_LINESTRIP, 5, 4},
                          {NU_TRIANGLELIST, 7, 2}, {NU_TRIANGLESTRIP, 5, 3}, {NU_TRIANGLEFAN, 6, 4}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Type);
        // Drawing starts at vertex 1, which leaves 7 of the buffer's 8 vertices, just enough for
        // the longest case.
        ASSERT_EQ(m_Context->DrawPrimitiveVB(test.Type, 300, 1, test.Vertices, nullptr, 0), 1);
        EXPECT_TRUE(Log().Calls().back().Is("DrawPrimitive", {test.Type, 1, test.Primitives}));
    }
}

TEST_F(OXDX9RasterizerContextDrawTest, PointListWithIndicesDrawsItsPointsInOrder)
{
    ClientVertices vertices(5, OX_DP_TRANSFORM);
    ClientVertices before(7, OX_DP_TRANSFORM);
    // Puts 7 vertices into the shared buffer first, so the start vertex checked below is 7 and not
    // a 0 that could come from anywhere.
    ASSERT_EQ(m_Context->DrawPrimitive(NU_POINTLIST, nullptr, 0, &before.Data), 1);
    uint16_t indices[5] = {4, 3, 2, 1, 0};
    ASSERT_EQ(m_Context->DrawPrimitive(NU_POINTLIST, indices, 5, &vertices.Data), 1);
    // Direct3D 9 has no indexed point lists, so the draw goes out without its indices: five points
    // from vertex 7 in the order they are stored, not in the reversed order the indices name.
    EXPECT_TRUE(Log().Calls().back().Is("DrawPrimitive", {D3DPT_POINTLIST, 7, 5}));
    EXPECT_EQ(Log().Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(OXDX9RasterizerContextDrawTest, BufferDrawsCheckTheirRanges)
{
    ASSERT_EQ(CreateVertexBuffer(300, 8), 1);
    ASSERT_EQ(CreateIndexBuffer(1, 12), 1);
    uint16_t indices[3] = {0, 1, 2};
    // 6 + 3 is 9, one more than the 8 vertices of the buffer.
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLELIST, 300, 6, 3, nullptr, 0), 0) << "past the buffer's vertices";
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLELIST, 300, 0, 0, nullptr, 0), 0);
    // Indices that are given with a count of 0 are refused, not taken as a draw without indices.
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLELIST, 300, 0, 3, indices, 0), 0);
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLELIST, 301, 0, 3, nullptr, 0), 0) << "no such buffer";
    EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLELIST, 300, 1, 6, 3, 0, 3), 0);
    // 10 + 3 is 13, past the 12 indices, although the vertex range is good.
    EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLELIST, 300, 1, 0, 3, 10, 3), 0) << "past the buffer's indices";
    EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLELIST, 300, 2, 0, 3, 0, 3), 0);
    EXPECT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Log().Count("DrawPrimitive") + Log().Count("DrawIndexedPrimitive"), 0u);
    // Ranges that end exactly at the end of a buffer pass: 2 + 6 is 8 vertices here, and the next
    // draw uses 5 + 3 vertices and 9 + 3 indices.
    EXPECT_EQ(m_Context->DrawPrimitiveVB(NU_TRIANGLELIST, 300, 2, 6, indices, 3), 1);
    EXPECT_TRUE(Log().Calls().back().Is("DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 2, 0, 6, 0, 1}));
    EXPECT_EQ(m_Context->DrawPrimitiveVBIB(NU_TRIANGLELIST, 300, 1, 5, 3, 9, 3), 1);
    EXPECT_TRUE(Log().Calls().back().Is("DrawIndexedPrimitive", {D3DPT_TRIANGLELIST, 5, 0, 3, 9, 1}));
}

TEST_F(OXDX9RasterizerContextDrawTest, LocksTakeTheEngineFlagsAndKeepToTheBuffer)
{
    ASSERT_EQ(CreateVertexBuffer(300, 64, OX_BUFFER_DYNAMIC), 1);
    EXPECT_TRUE(Log().Calls().back().Is("CreateVertexBuffer", {64 * 12, D3DUSAGE_DYNAMIC, NU_VF_POSITION, 0}));
    ASSERT_NE(m_Context->LockVertexBuffer(300, 4, 8, 2), nullptr);
    // Vertex 4 lies at byte 48 and 8 vertices take 96 bytes; lock type 2 becomes D3DLOCK_DISCARD.
    // The first argument is compared with itself, so the check covers offset, size and flags.
    EXPECT_TRUE(Log().Calls().back().Is("VertexBuffer::Lock", {Log().Calls().back().Arguments[0], 48, 96, D3DLOCK_DISCARD}));
    EXPECT_EQ(m_Context->UnlockVertexBuffer(300), 1);
    EXPECT_EQ(m_Context->LockVertexBuffer(301, 0, 1, 0), nullptr);
    EXPECT_EQ(m_Context->UnlockVertexBuffer(301), 0);

    ASSERT_EQ(CreateIndexBuffer(1, 100), 1);
    // 100 indices of 16 bits take 200 bytes.
    EXPECT_TRUE(Log().Calls().back().Is("CreateIndexBuffer", {200, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, 0}));
    struct Case {
        int First;
        int Count;
        uint32_t Type;
        int64_t Offset;
        int64_t Size;
        int64_t Flags;
    };
    // A count of 0 locks to the end: from index 10 that is 90 indices, 180 bytes at offset 20. A
    // count past the end is cut down: 50 from index 90 become the 10 that are left, 20 bytes. Lock
    // types 1, 2 and 3 turn into no-overwrite, discard and no flag.
    const Case cases[] = {{10, 0, 1, 20, 180, D3DLOCK_NOOVERWRITE},
                          {90, 50, 2, 180, 20, D3DLOCK_DISCARD},
                          {0, 4, 3, 0, 8, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.First);
        ASSERT_NE(m_Context->LockIndexBuffer(1, test.First, test.Count, test.Type), nullptr);
        EXPECT_EQ(Log().Calls().back().Arguments[1], test.Offset);
        EXPECT_EQ(Log().Calls().back().Arguments[2], test.Size);
        EXPECT_EQ(Log().Calls().back().Arguments[3], test.Flags);
        EXPECT_EQ(m_Context->UnlockIndexBuffer(1), 1);
    }
    EXPECT_EQ(m_Context->LockIndexBuffer(1, 100, 1, 0), nullptr) << "the first index is past the buffer";
    EXPECT_EQ(m_Context->LockIndexBuffer(1, -1, 1, 0), nullptr);
    EXPECT_EQ(m_Context->LockIndexBuffer(2, 0, 1, 0), nullptr);
    EXPECT_EQ(m_Context->UnlockIndexBuffer(2), 0);
}

TEST_F(OXDX9RasterizerContextDrawTest, BufferHandedBackKeepsItsDescriptorAndGetsANewDeviceBuffer)
{
    ASSERT_EQ(CreateVertexBuffer(300, 8), 1);
    OXVertexBufferDesc* stored = m_Context->GetVertexBufferData(300);
    ASSERT_NE(stored, nullptr);
    IDirect3DVertexBuffer9* first = static_cast<OXDX9VertexBufferDesc*>(stored)->Buffer;
    // The context's own descriptor goes back in as the request with its valid flag cleared, so
    // CreateObject has the same object as source and target and must not destroy it before reading
    // it.
    stored->Flags &= ~OX_BUFFER_VALID;
    ASSERT_EQ(m_Context->CreateObject(300, OX_RASTERIZER_OBJ_VERTEXBUFFER, stored), 1);
    EXPECT_EQ(m_Context->GetVertexBufferData(300), stored) << "marked valid again";
    EXPECT_NE(static_cast<OXDX9VertexBufferDesc*>(stored)->Buffer, first);
    EXPECT_EQ(Log().Count("CreateVertexBuffer"), 2u);
    // From here device buffers fail to be created. The context must return 0 and keep no
    // descriptor at 301 that a later draw could find.
    Log().SetResult("CreateVertexBuffer", E_OUTOFMEMORY);
    EXPECT_EQ(CreateVertexBuffer(301, 8), 0);
    EXPECT_EQ(m_Context->GetVertexBufferData(301), nullptr);
    EXPECT_EQ(m_Context->CreateObject(100000, OX_RASTERIZER_OBJ_VERTEXBUFFER, stored), 0);
    EXPECT_EQ(m_Context->CreateObject(300, 64, stored), 0) << "no such object type";
}

TEST_F(OXDX9RasterizerContextDrawTest, FormatsThatShareASlotEachGetABufferOfTheirLayout)
{
    // XYZ|NORMAL|TEX1 (32 bytes) and XYZ|SPECULAR|TEX1 (24 bytes) fall on one slot.
    ClientVertices lit(3, OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_TEXTURE0);
    ClientVertices specular(3, OX_DP_TRANSFORM | OX_DP_SPECULAR | OX_DP_TEXTURE0);
    uint32_t litSize = 0;
    uint32_t specularSize = 0;
    const NU_VERTEX_FORMAT litFormat = GetVertexFormatFromFlags(lit.Data.Flags, litSize);
    const NU_VERTEX_FORMAT specularFormat = GetVertexFormatFromFlags(specular.Data.Flags, specularSize);
    ASSERT_EQ(litFormat, NU_VF_POSITION | NU_VF_NORMAL | NU_VF_TEX1);
    ASSERT_EQ(specularFormat, NU_VF_POSITION | NU_VF_SPECULAR | NU_VF_TEX1);
    const int slot = m_Context->GetDynamicVertexBuffer(litFormat, 3, litSize, 0);
    // After these two calls the slot holds the specular layout. The lit draw therefore has to
    // replace the buffer and the specular draw to replace it again, which makes the two creations
    // counted after the log is cleared.
    ASSERT_EQ(m_Context->GetDynamicVertexBuffer(specularFormat, 3, specularSize, 0), slot);
    Log().Clear();

    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &lit.Data), 1);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &specular.Data), 1);
    const std::vector<RecordedDeviceCall> created = CallsOf("CreateVertexBuffer");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1].Arguments[2], specularFormat);
    // 12 bytes of position, 4 of colour and 8 of coordinates make 24; the lit layout's 32 would
    // step past the vertices.
    EXPECT_EQ(CallsOf("SetStreamSource").back().Arguments[3], 24) << "the stride of the specular layout";
    EXPECT_TRUE(CallsOf("SetFVF").back().Is("SetFVF", {specularFormat}));
    EXPECT_TRUE(Log().Calls().back().Is("DrawPrimitive", {D3DPT_TRIANGLELIST, 0, 1}));

    // The vertices lie in the buffer with the specular layout: position,
    // colour, coordinates, 24 bytes apart.
    OXDX9VertexBufferDesc* buffer = static_cast<OXDX9VertexBufferDesc*>(m_Context->GetVertexBufferData(slot));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->VertexFormat, specularFormat);
    EXPECT_EQ(buffer->VertexSize, 24u);
    const auto* written = static_cast<const uint8_t*>(m_Context->LockVertexBuffer(slot, 0, 3, 0));
    ASSERT_NE(written, nullptr);
    for (int vertex = 0; vertex < 3; ++vertex) {
        float position[3];
        std::memcpy(position, written + vertex * 24, sizeof(position));
        // For vertex 1 the position read back starts with 3 and ends with 5, the elements 3 and 5
        // of Positions.
        EXPECT_EQ(position[0], specular.Positions[static_cast<size_t>(vertex) * 3]);
        EXPECT_EQ(position[2], specular.Positions[static_cast<size_t>(vertex) * 3 + 2]);
        float coordinates[2];
        // Coordinates begin at byte 16, behind position and colour. Vertex 1 expects element 3 of
        // Extra, which is 3.5.
        std::memcpy(coordinates, written + vertex * 24 + 16, sizeof(coordinates));
        EXPECT_EQ(coordinates[0], specular.Extra[static_cast<size_t>(vertex) * 3]);
    }
    m_Context->UnlockVertexBuffer(slot);
}

TEST_F(OXDX9RasterizerContextDrawTest, VertexShaderDrawsBindADeclarationMadeOncePerFormat)
{
    // The adapter's caps are taken when the rasterizer starts, so the profile is changed between a
    // TearDown and a second SetUp. TearDown leaves m_Adapters as it is.
    TearDown();
    m_Adapters[0].Caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    SetUp();
    uint32_t code[2] = {0xFFFE0101, 0x0000FFFF};
    OXVertexShaderDesc shader;
    shader.Function = code;
    // The size is in bytes, 8 for the two words, not a count of tokens.
    shader.FunctionSize = sizeof(code);
    ASSERT_EQ(m_Context->CreateObject(1, OX_RASTERIZER_OBJ_VERTEXSHADER, &shader), 1);
    ASSERT_EQ(m_Context->SetVertexShader(1), 1);
    ClientVertices vertices(3, OX_DP_TRANSFORM | OX_DP_COLOR);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &vertices.Data), 1);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &vertices.Data), 1);
    // Both draws bind a declaration but one is created: the second draw finds it in
    // m_VertexDeclarations by its vertex format.
    EXPECT_EQ(Log().Count("CreateVertexDeclaration"), 1u);
    EXPECT_EQ(Log().Count("SetVertexDeclaration"), 2u);
    EXPECT_EQ(Log().Count("SetFVF"), 0u);
    EXPECT_EQ(m_Context->m_VertexDeclarations.Size(), 1);
    // With the shader taken off again, the draw describes its vertices by the FVF code instead of
    // a declaration.
    ASSERT_EQ(m_Context->SetVertexShader(0), 1);
    ASSERT_EQ(m_Context->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &vertices.Data), 1);
    EXPECT_TRUE(CallsOf("SetFVF").back().Is("SetFVF", {NU_VF_POSITION | NU_VF_DIFFUSE}));
}

TEST(OXDX9VertexDeclaration, DeclarationWithoutD3DXMatchesTheDeclarator)
{
    // The entry with three texture coordinate sets gives them one, three and four floats, so
    // behind the 12-byte position they start at bytes 12, 16 and 28. The blended positions check
    // how weights and indices are split.
    const DWORD codes[] = {
        D3DFVF_XYZ,
        D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
        D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE,
        0x100 * 3 | D3DFVF_XYZ | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 0) |
            D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT3, 1) | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT4, 2),
        D3DFVF_XYZB1 | D3DFVF_NORMAL,
        0x008 | D3DFVF_NORMAL,                          // XYZB2
        0x00C | D3DFVF_TEX1,                            // XYZB4, which shares bit 0x4 with XYZRHW
        0x00A | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, // XYZB3: two weights and the indices
        D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4,
    };
    for (DWORD code : codes) {
        SCOPED_TRACE(code);
        D3DVERTEXELEMENT9 expected[MAXD3DDECLLENGTH + 1];
        // This declaration is the reference that the elements built below are compared with.
        ASSERT_TRUE(NuD3D9DeclarationFromFVF(code, expected));
        D3DVERTEXELEMENT9 built[OXDX9MaxDeclarationElements + 1];
        BuildVertexElementsFromFVF(code, built);
        // The loop has no bound of its own: it ends at the end marker, stream 0xFF, and the
        // assertion stops it from reading past the array if none turns up.
        for (int index = 0;; ++index) {
            SCOPED_TRACE(index);
            ASSERT_LT(index, OXDX9MaxDeclarationElements + 1);
            EXPECT_EQ(built[index].Stream, expected[index].Stream);
            EXPECT_EQ(built[index].Offset, expected[index].Offset);
            EXPECT_EQ(built[index].Type, expected[index].Type);
            EXPECT_EQ(built[index].Usage, expected[index].Usage);
            EXPECT_EQ(built[index].UsageIndex, expected[index].UsageIndex);
            EXPECT_EQ(built[index].Method, D3DDECLMETHOD_DEFAULT);
            // Tested after the comparisons, so the end marker is compared as well. Stopping at
            // whichever list ends first makes a difference in length fail on the stream without
            // reading beyond the shorter list.
            if (expected[index].Stream == 0xFF || built[index].Stream == 0xFF)
                break;
        }
    }
    D3DVERTEXELEMENT9 rhw[OXDX9MaxDeclarationElements + 1];
    BuildVertexElementsFromFVF(D3DFVF_XYZRHW, rhw);
    // A transformed position is one element of four floats, with the plain position usage, and the
    // end marker follows at once.
    EXPECT_EQ(rhw[0].Type, D3DDECLTYPE_FLOAT4);
    EXPECT_EQ(rhw[0].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(rhw[1].Stream, 0xFF);
}

} // namespace
