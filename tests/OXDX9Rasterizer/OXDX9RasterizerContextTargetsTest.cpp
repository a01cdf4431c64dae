// Textures as render targets, their depth surfaces by size class, and
// back-buffer copies into textures.
#include "DX9RasterizerFixture.h"

#include "OXDX9Formats.h"
#include "OXDX9TextureDesc.h"

namespace {

// Checks how a context diverts rendering into its textures and copies the back buffer into them,
// by reading both the calls a recording device received and the context's own fields.
// SetTargetTexture with a non-zero index makes or reuses a texture and binds it. Index 0 brings
// the back buffer back, which has to happen before another target is accepted. Failures are staged
// by queueing a result for a named device call before the context makes it. SetUp remembers the
// back buffer's address, so the tests can tell which surface is bound.
class OXDX9RasterizerContextTargetsTest : public DX9RecordingFixture
{
protected:
    void SetUp() override
    {
        StartRasterizer();
        m_Context = CreateContext(320, 240);
        // Taken before any texture is bound, so this is the back buffer and not a later target.
        m_BackBuffer = Address(CurrentTarget());
        // Cleared last, so that the calls made while creating the context don't enter the counts
        // of a test.
        Log().Clear();
    }
    // GetRenderTarget adds a reference, which is given back at once. The pointer returned is
    // therefore borrowed: good for comparing, and not to be released by the caller.
    IDirect3DSurface9* CurrentTarget() const
    {
        IDirect3DSurface9* target = nullptr;
        Device()->GetRenderTarget(0, &target);
        if (target)
            target->Release();
        return target;
    }
    // The log keeps arguments as int64_t, so pointers must be brought to that type before they can
    // be compared with recorded ones.
    static int64_t Address(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(pointer)); }
    OXDX9TextureDesc* Texture(int index) const { return static_cast<OXDX9TextureDesc*>(m_Context->m_Textures[index]); }

    OXDX9RasterizerContext* m_Context = nullptr;
    int64_t m_BackBuffer = 0;
};

TEST_F(OXDX9RasterizerContextTargetsTest, AnEmptyIndexBecomesATargetOfTheBackBuffersFormat)
{
    ASSERT_EQ(m_Context->BeginScene(), 1);
    // With no texture at index 7 there is no size to fall back on, and zeros for width and height
    // end up as 256 by 256.
    ASSERT_EQ(m_Context->SetTargetTexture(7, 0, 0, 0), 1);
    EXPECT_FALSE(Device()->InScene()) << "the scene is ended first";
    const D3DFORMAT format = m_Context->m_PresentParams.BackBufferFormat;
    ASSERT_EQ(CallsOf("CreateTexture").size(), 1u);
    // The last argument is the pool: 0 is D3DPOOL_DEFAULT, where Direct3D 9 requires render
    // targets to live.
    EXPECT_TRUE(CallsOf("CreateTexture")[0].Is("CreateTexture", {256, 256, 1, D3DUSAGE_RENDERTARGET, format, 0}));
    OXDX9TextureDesc* desc = Texture(7);
    ASSERT_NE(desc, nullptr);
    // The expected flags are derived from the actual back-buffer format, so the test holds
    // whichever format the context picked.
    OXTextureDesc expected;
    D3DFormatToTextureDesc(format, expected);
    EXPECT_EQ(desc->Flags, expected.Flags | OX_TEXTURE_RENDERTARGET | OX_TEXTURE_VALID);
    EXPECT_EQ(desc->Format.Width, 256);
    EXPECT_EQ(desc->Format.Height, 256);
    EXPECT_EQ(m_Context->m_TargetTexture, 7);
    EXPECT_NE(Address(CurrentTarget()), m_BackBuffer);
    EXPECT_EQ(m_Context->GetTextureData(7), desc) << "the engine sees a valid render target";

    EXPECT_EQ(m_Context->SetTargetTexture(8, 64, 64, 0), 0) << "one target at a time";
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    EXPECT_EQ(Address(CurrentTarget()), m_BackBuffer);
    EXPECT_EQ(m_Context->m_TargetTexture, 0);
    EXPECT_EQ(m_Context->m_SavedRenderTarget, nullptr);
    EXPECT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 0) << "nothing to go back from";

    // The same size again reuses the texture.
    Log().Clear();
    // Texture 7 is already 256 by 256, so binding it again must create nothing.
    ASSERT_EQ(m_Context->SetTargetTexture(7, 256, 256, 0), 1);
    EXPECT_EQ(Log().Count("CreateTexture"), 0u);
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    // Width 128 differs from the existing 256, so the texture is made anew, while the 0 is
    // replaced by the old height: 128 by 256.
    ASSERT_EQ(m_Context->SetTargetTexture(7, 128, 0, 0), 1) << "a height of 0 takes the texture's";
    EXPECT_TRUE(CallsOf("CreateTexture").back().Is("CreateTexture", {128, 256, 1}));
    m_Context->SetTargetTexture(0, 0, 0, 0);
}

TEST_F(OXDX9RasterizerContextTargetsTest, ACubeTargetRendersIntoTheFaceOfACubeTexture)
{
    // A height of -1 asks for a cube whose edge is the width, and the last argument then selects
    // the face.
    ASSERT_EQ(m_Context->SetTargetTexture(9, 64, -1, D3DCUBEMAP_FACE_NEGATIVE_Y), 1);
    ASSERT_EQ(CallsOf("CreateCubeTexture").size(), 1u);
    EXPECT_TRUE(CallsOf("CreateCubeTexture")[0].Is("CreateCubeTexture", {64, 1, D3DUSAGE_RENDERTARGET}));
    // Negative Y is face 3. The count is read before the test itself asks for the same face below,
    // so only the context's request is in it.
    EXPECT_EQ(Log().Count("CubeTexture::GetCubeMapSurface", {Address(Texture(9)->Texture), 3, 0}), 1u);
    IDirect3DSurface9* face = nullptr;
    static_cast<IDirect3DCubeTexture9*>(Texture(9)->Texture)->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face);
    EXPECT_EQ(CurrentTarget(), face);
    // GetCubeMapSurface handed out a reference of its own, which is returned after the comparison.
    face->Release();
    EXPECT_EQ(Texture(9)->Flags & (OX_TEXTURE_CUBEMAP | OX_TEXTURE_RENDERTARGET),
              uint32_t{OX_TEXTURE_CUBEMAP | OX_TEXTURE_RENDERTARGET});
    EXPECT_EQ(Texture(9)->Format.Height, 64);
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    // Another face of the same cube reuses it.
    ASSERT_EQ(m_Context->SetTargetTexture(9, 64, -1, D3DCUBEMAP_FACE_POSITIVE_Z), 1);
    // The log was not cleared in between, so 1 is the creation from the first face.
    EXPECT_EQ(Log().Count("CreateCubeTexture"), 1u);
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
}

TEST_F(OXDX9RasterizerContextTargetsTest, TargetsShareADepthSurfaceOfTheirSizeClass)
{
    struct Case {
        int Width, Height;
        int SizeClass;
        // A running total, since the log is not cleared between the cases.
        size_t Created; // depth surfaces made so far
    };
    // Sizes are rounded up to powers of two: 300x200 and 500x250 both become 512x256, while
    // 600x250 becomes 1024x256. The class numbers fit log2 of the width plus 16 times log2 of the
    // height: 9 + 16 * 8 = 137 and 10 + 16 * 8 = 138. The last case is exactly 512x256, stays in
    // class 137 and finds the first surface still there.
    const Case cases[] = {{300, 200, 137, 1}, {500, 250, 137, 1}, {600, 250, 138, 2}, {512, 256, 137, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Width);
        ASSERT_EQ(m_Context->SetTargetTexture(10, test.Width, test.Height, 0), 1);
        IDirect3DSurface9* depth = m_Context->m_TargetDepthSurfaces[test.SizeClass];
        ASSERT_NE(depth, nullptr);
        IDirect3DSurface9* bound = nullptr;
        Device()->GetDepthStencilSurface(&bound);
        EXPECT_EQ(bound, depth);
        if (bound)
            bound->Release();
        EXPECT_EQ(Log().Count("CreateDepthStencilSurface"), test.Created);
        // Without this the next case would be refused, as a target is still bound.
        ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    }
    const std::vector<RecordedDeviceCall> created = CallsOf("CreateDepthStencilSurface");
    EXPECT_TRUE(created[0].Is("CreateDepthStencilSurface", {512, 256, m_Context->m_PresentParams.AutoDepthStencilFormat}));
    EXPECT_TRUE(created[1].Is("CreateDepthStencilSurface", {1024, 256}));
    // A width of 0 has no size class and yields no surface.
    EXPECT_EQ(m_Context->GetTargetDepthSurface(0, 10), nullptr);
}

TEST_F(OXDX9RasterizerContextTargetsTest, DepthSurfacesFallBackToPlainD24S8)
{
    // Two refusals are queued, one for each of the first two attempts; the third gets the device's
    // normal answer.
    Log().QueueResult("CreateDepthStencilSurface", D3DERR_INVALIDCALL);
    Log().QueueResult("CreateDepthStencilSurface", D3DERR_INVALIDCALL);
    // Changed only in the context's copy of the parameters, after the device exists, so just the
    // depth surface request sees 4 samples.
    m_Context->m_PresentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    ASSERT_NE(m_Context->GetTargetDepthSurface(64, 64), nullptr);
    const std::vector<RecordedDeviceCall> tries = CallsOf("CreateDepthStencilSurface");
    ASSERT_EQ(tries.size(), 3u);
    // Argument 3 is the multisample type. The attempts go from 4 samples to none, and then to the
    // fixed format D24S8.
    EXPECT_EQ(tries[0].Arguments[3], 4) << "multisampled as the back buffer";
    EXPECT_EQ(tries[1].Arguments[3], 0);
    EXPECT_TRUE(tries[2].Is("CreateDepthStencilSurface", {64, 64, D3DFMT_D24S8, 0}));
    m_Context->m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
}

TEST_F(OXDX9RasterizerContextTargetsTest, FailuresGiveTheBackBufferBack)
{
    // Fails at saving the current target. The descriptor already put at index 7 has to be taken
    // out again.
    Log().QueueResult("GetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Context->SetTargetTexture(7, 64, 64, 0), 0);
    EXPECT_EQ(m_Context->m_Textures[7], nullptr) << "the descriptor made for it goes again";
    EXPECT_EQ(m_Context->m_SavedRenderTarget, nullptr);

    // Fails one step later. This time the descriptor stays at its index, but without a texture,
    // and the saved back buffer is let go.
    Log().QueueResult("CreateTexture", E_OUTOFMEMORY);
    EXPECT_EQ(m_Context->SetTargetTexture(7, 64, 64, 0), 0);
    ASSERT_NE(Texture(7), nullptr);
    EXPECT_EQ(Texture(7)->Texture, nullptr);
    EXPECT_EQ(m_Context->m_SavedRenderTarget, nullptr);
    EXPECT_EQ(Address(CurrentTarget()), m_BackBuffer);

    // Fails at the binding itself, after the texture was made. The valid flag has to go with the
    // texture, or the index would pass for a usable one.
    Log().QueueResult("SetRenderTarget", D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Context->SetTargetTexture(7, 64, 64, 0), 0);
    EXPECT_EQ(Texture(7)->Texture, nullptr) << "a texture made for the target goes again";
    EXPECT_EQ(Texture(7)->Flags & OX_TEXTURE_VALID, 0u);
    EXPECT_EQ(m_Context->m_SavedRenderTarget, nullptr);
    EXPECT_EQ(m_Context->m_TargetTexture, 0);
    // The size of the array is the first index outside it, so it is refused.
    EXPECT_EQ(m_Context->SetTargetTexture(m_Context->m_Textures.Size(), 64, 64, 0), 0);
}

TEST_F(OXDX9RasterizerContextTargetsTest, CopiesTakeTheirRectanglesTowardZero)
{
    // Binding and unbinding leaves a 64 by 32 render-target texture at index 7 for the copies.
    ASSERT_EQ(m_Context->SetTargetTexture(7, 64, 32, 0), 1);
    ASSERT_EQ(m_Context->SetTargetTexture(0, 0, 0, 0), 1);
    Log().Clear();
    ASSERT_EQ(m_Context->CopyToTexture(7, nullptr, nullptr, 0), 1);
    // Fractions are cut off: 61.99 becomes 61 and -0.7 becomes 0, where rounding down would give
    // -1.
    NuRect source(1.9f, 2.5f, 61.99f, 31.5f);
    NuRect destination(-0.7f, 3.2f, 60.0f, 30.0f);
    m_Context->CopyToTexture(7, &source, &destination, 0);
    // This source is 10 by 5 and the destination 60 by 27, so the destination keeps its corner (0,
    // 3) and ends at (10, 8).
    NuRect small(10.0f, 10.0f, 20.0f, 15.0f);
    ASSERT_EQ(m_Context->CopyToTexture(7, &small, &destination, 0), 1);
    const std::vector<RecordedDeviceCall> copies = CallsOf("StretchRect");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_TRUE(copies[0].Is("StretchRect", {m_BackBuffer, 1}));
    // Argument 4 is the filter; the coordinates of the source and then the destination rectangle
    // follow from 5 on.
    EXPECT_EQ(copies[0].Arguments[4], D3DTEXF_NONE);
    EXPECT_EQ(std::vector<int64_t>(copies[0].Arguments.begin() + 5, copies[0].Arguments.end()),
              (std::vector<int64_t>{0, 0, 64, 32, 0, 0, 64, 32})) << "the whole texture from the back buffer's corner";
    EXPECT_EQ(std::vector<int64_t>(copies[1].Arguments.begin() + 5, copies[1].Arguments.end()),
              (std::vector<int64_t>{1, 2, 61, 31, 0, 3, 60, 30}));
    EXPECT_EQ(std::vector<int64_t>(copies[2].Arguments.begin() + 5, copies[2].Arguments.end()),
              (std::vector<int64_t>{10, 10, 20, 15, 0, 3, 10, 8})) << "a smaller source shrinks the destination";
    EXPECT_EQ(m_Context->CopyToTexture(8, nullptr, nullptr, 0), 0) << "no texture there";
}

TEST_F(OXDX9RasterizerContextTargetsTest, AManagedTextureBecomesARenderTargetWhenACopyIntoItFails)
{
    OXTextureDesc desc;
    desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED;
    NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
    desc.Format.Width = 64;
    desc.Format.Height = 32;
    ASSERT_EQ(m_Context->CreateObject(6, OX_RASTERIZER_OBJ_TEXTURE, &desc), 1);
    IDirect3DBaseTexture9* managed = Texture(6)->Texture;
    Log().Clear();
    // The first StretchRect fails because the destination is in the managed pool. The texture is
    // then replaced by a render target of the same size in the back buffer's format, and the copy
    // is repeated.
    ASSERT_EQ(m_Context->CopyToTexture(6, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Log().Count("StretchRect"), 2u) << "refused by the managed texture, then done";
    const D3DFORMAT format = m_Context->m_PresentParams.BackBufferFormat;
    EXPECT_TRUE(CallsOf("CreateTexture")[0].Is("CreateTexture", {64, 32, 1, D3DUSAGE_RENDERTARGET, format, 0}));
    EXPECT_NE(Texture(6)->Texture, managed);
    // The managed flag must disappear along with the managed texture, while the valid flag
    // remains.
    EXPECT_EQ(Texture(6)->Flags & (OX_TEXTURE_RENDERTARGET | OX_TEXTURE_VALID | OX_TEXTURE_MANAGED),
              uint32_t{OX_TEXTURE_RENDERTARGET | OX_TEXTURE_VALID});
    EXPECT_EQ(Texture(6)->Format.Width, 64);
    Log().Clear();
    ASSERT_EQ(m_Context->CopyToTexture(6, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Log().Count("StretchRect"), 1u) << "a render target from then on";

    // Same descriptor without the managed flag: the failed copy is reported and no conversion
    // happens.
    desc.Flags = OX_TEXTURE_VALID;
    ASSERT_EQ(m_Context->CreateObject(7, OX_RASTERIZER_OBJ_TEXTURE, &desc), 1);
    EXPECT_EQ(m_Context->CopyToTexture(7, nullptr, nullptr, 0), 0) << "only managed textures are converted";
    desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | OX_TEXTURE_CUBEMAP;
    ASSERT_EQ(m_Context->CreateObject(8, OX_RASTERIZER_OBJ_TEXTURE, &desc), 1);
    // Faces run from 0 to 5, so 6 is refused and 5, tried next, is the last one accepted.
    EXPECT_EQ(m_Context->CopyToTexture(8, nullptr, nullptr, 6), 0) << "a cube has six faces";
    ASSERT_EQ(m_Context->CopyToTexture(8, nullptr, nullptr, 5), 1);
    // The cube's edge is 64 although the descriptor still carries a height of 32.
    EXPECT_TRUE(CallsOf("CreateCubeTexture").back().Is("CreateCubeTexture", {64, 1, D3DUSAGE_RENDERTARGET}));
}

} // namespace
