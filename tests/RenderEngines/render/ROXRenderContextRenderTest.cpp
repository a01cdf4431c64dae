/*
 * Exercises a render context from frame setup to presentation by checking its calls into a
 * recording rasterizer, its return codes and its own counters. The tests share the fixture's
 * context, manager, driver and recorder. Many first call ResetLog, so that the calls they count or
 * index come only from the step under test. Several write directly to public members such as the
 * viewport, the statistics or the device change flag to set up a state, and some put the old value
 * back before they end. The last two tests run whole frames, one to compare the pick list with
 * what was drawn and one to bound the reported frame rate with the test's own clock.
 */
#include "ROXRenderFrameFixture.h"

#include "OXGlobals.h"
#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class ROXRenderContextRenderTest : public ROXRenderFrameFixture
{
};

// The refusals come in a fixed order. A context that is not valid reports inactive, and only after
// SetValid does the absent rasterizer become the reported error. The object is created straight
// from m_Context, so it never receives a rasterizer, and the test must destroy it itself.
TEST_F(ROXRenderContextRenderTest, RenderRefusesAnInactiveContextOrOneWithoutRasterizer)
{
    auto* bare = ROXRenderContext::Cast(m_Context->CreateObject(ROXRenderContext::m_ClassID));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Render(), OXERR_RENDERCONTEXTINACTIVE);
    bare->SetValid();
    EXPECT_EQ(bare->Render(), OXERR_NOTINITIALIZED);
    EXPECT_EQ(bare->Clear(), OXERR_NOTINITIALIZED);
    EXPECT_EQ(bare->DrawScene(), OXERR_NOTINITIALIZED);
    EXPECT_EQ(bare->BackToFront(), OXERR_NOTINITIALIZED);
    m_Context->DestroyObject(bare);
}

TEST_F(ROXRenderContextRenderTest, RenderClearsDrawsThenPresentsAndRunsCallbacksInPassOrder)
{
    Events().clear();
    // Static storage keeps the argument pointers valid for as long as the context holds the
    // callbacks. The arrays are writable because a string literal does not convert to a non-const
    // pointer.
    static char pre[] = "pre", beforeTransparent[] = "beforeTransparent", post[] = "post", sprite[] = "sprite";
    m_RenderContext->AddPreRenderCallback(Trace, pre);
    m_RenderContext->AddPostRenderCallback(Trace, post, 0, 0);
    // Registered after "post" but expected to run before it. The last argument picks the list: 1
    // goes to the list run earlier, 0 to the one run later, so pass order wins over the order of
    // registration.
    m_RenderContext->AddPostRenderCallback(Trace, beforeTransparent, 0, 1);
    m_RenderContext->AddPostSpriteRenderCallback(Trace, sprite);

    ASSERT_EQ(m_RenderContext->Render(), OX_OK);
    const int clear = m_Recording->IndexOf("Clear");
    const int begin = m_Recording->IndexOf("BeginScene");
    const int end = m_Recording->IndexOf("EndScene");
    const int present = m_Recording->IndexOf("BackToFront");
    // Asserting the first index is enough. Each later index must be greater than the one before
    // it, so a missing call reported as a negative index would break the chain.
    ASSERT_GE(clear, 0);
    EXPECT_LT(clear, begin);
    EXPECT_LT(begin, end);
    EXPECT_LT(end, present);
    EXPECT_EQ(Events(), (std::vector<std::string>{"pre", "beforeTransparent", "post", "sprite"}));
}

// A 2D-only draw skips the pre-render callback but still reaches the sprite one, so only "sprite"
// may appear among the events.
TEST_F(ROXRenderContextRenderTest, TwoDimensionalOnlyStillRunsPostSpriteCallbacks)
{
    Events().clear();
    static char pre[] = "pre", sprite[] = "sprite";
    m_RenderContext->AddPreRenderCallback(Trace, pre);
    m_RenderContext->AddPostSpriteRenderCallback(Trace, sprite);
    ASSERT_EQ(m_RenderContext->DrawScene(ROX_RENDER_2DONLY), OX_OK);
    EXPECT_EQ(Events(), (std::vector<std::string>{"sprite"}));
}

TEST_F(ROXRenderContextRenderTest, TemporaryCallbacksLastUntilTheNextPreProcessOrPause)
{
    static char kept[] = "kept", once[] = "once", paused[] = "paused";
    m_RenderContext->AddPreRenderCallback(Trace, kept);
    // The third argument marks a callback as temporary. Both "once" entries must be gone after
    // PreProcess, while "kept", added without the mark, survives, which takes the first list from
    // 2 entries to 1.
    m_RenderContext->AddPreRenderCallback(Trace, once, 1);
    m_RenderContext->AddPostRenderCallback(Trace, once, 1, 1);
    EXPECT_EQ(m_RenderContext->m_CallbackLists[0].m_PreCallbacks.Size(), 2);
    m_Manager->PreProcess();
    EXPECT_EQ(m_RenderContext->m_CallbackLists[0].m_PreCallbacks.Size(), 1);
    EXPECT_EQ(m_RenderContext->m_CallbackLists[1].m_PostCallbacks.Size(), 0);

    m_RenderContext->AddPostSpriteRenderCallback(Trace, paused, 1);
    // A pause drops temporary callbacks as well, without waiting for the next PreProcess. Sprite
    // callbacks live in the post list of entry 2.
    m_Manager->OnOXPause();
    EXPECT_EQ(m_RenderContext->m_CallbackLists[2].m_PostCallbacks.Size(), 0);

    // A cleared list leaves nothing for the manager to remove later.
    m_RenderContext->AddPreRenderCallback(Trace, once, 1);
    m_RenderContext->ClearCallbacks();
    // The same function and argument return as a permanent callback. If the manager still
    // remembered the earlier temporary pair, PreProcess would remove this one and the size would
    // be 0 instead of 1.
    m_RenderContext->AddPreRenderCallback(Trace, once);
    m_Manager->PreProcess();
    EXPECT_EQ(m_RenderContext->m_CallbackLists[0].m_PreCallbacks.Size(), 1);
}

// A callback is identified by its function together with its argument. Adding returns 1 when the
// pair went in and 0 for a duplicate or a null function. Removing returns 0 once the pair is gone.
TEST_F(ROXRenderContextRenderTest, CallbackListsRefuseDuplicatesAndNullAndRemoveFromBothPostLists)
{
    static char argument[] = "a";
    EXPECT_EQ(m_RenderContext->AddPreRenderCallback(Trace, argument), 1);
    EXPECT_EQ(m_RenderContext->AddPreRenderCallback(Trace, argument), 0);
    EXPECT_EQ(m_RenderContext->AddPreRenderCallback(nullptr, argument), 0);
    EXPECT_EQ(m_RenderContext->RemovePreRenderCallback(Trace, argument), 1);
    EXPECT_EQ(m_RenderContext->RemovePreRenderCallback(Trace, argument), 0);

    EXPECT_EQ(m_RenderContext->AddPostRenderCallback(Trace, argument, 0, 0), 1);
    // The same pair is not a duplicate here because the two post lists are separate. One
    // RemovePostRenderCallback call, which takes no list selector, must then empty both.
    EXPECT_EQ(m_RenderContext->AddPostRenderCallback(Trace, argument, 0, 1), 1);
    EXPECT_EQ(m_RenderContext->RemovePostRenderCallback(Trace, argument), 1);
    EXPECT_EQ(m_RenderContext->m_CallbackLists[0].m_PostCallbacks.Size(), 0);
    EXPECT_EQ(m_RenderContext->m_CallbackLists[1].m_PostCallbacks.Size(), 0);

    OXRenderCallbackList list;
    EXPECT_EQ(list.SetCallback(nullptr, argument), 0);
    // SetCallback takes an untyped pointer, hence the cast from a function pointer. Without a
    // third argument the callback counts as permanent, so Temporary is 0.
    EXPECT_EQ(list.SetCallback(reinterpret_cast<void*>(Trace), argument), 1);
    ASSERT_NE(list.m_Callback, nullptr);
    EXPECT_EQ(list.m_Callback->Temporary, 0);
    EXPECT_EQ(list.RemoveCallback(), 1);
    EXPECT_EQ(list.m_Callback, nullptr);
}

TEST_F(ROXRenderContextRenderTest, ClearSelectsAreaAndKeepsViewport)
{
    // The viewport is deliberately smaller than the 320 by 240 area and offset from its corner, so
    // the log shows which of the two was set.
    m_RenderContext->m_Viewport = OXViewportData{10, 20, 100, 50, 0.0f, 1.0f};

    // Only the viewport: nothing is set around the clear.
    m_Recording->ResetLog();
    ASSERT_EQ(m_RenderContext->Clear(ROX_RENDER_CLEARVIEWPORT | ROX_RENDER_CLEARZ), OX_OK);
    EXPECT_EQ(m_Recording->CountCalls("SetViewport"), 0);
    ASSERT_EQ(m_Recording->CountCalls("Clear"), 1);
    EXPECT_EQ(m_Recording->Calls("Clear")[0].Arguments[0], OX_CLEAR_DEPTH);

    // The whole area, then the context's viewport back.
    m_Recording->ResetLog();
    ASSERT_EQ(m_RenderContext->Clear(ROX_RENDER_CLEARZ), OX_OK);
    const auto viewports = m_Recording->Calls("SetViewport");
    ASSERT_EQ(viewports.size(), 2u);
    EXPECT_EQ(viewports[0].Arguments, (std::vector<int64_t>{0, 0, 320, 240}));
    EXPECT_EQ(viewports[1].Arguments, (std::vector<int64_t>{10, 20, 100, 50}));
    // The viewport in force at the moment of the clear must be the full one. Checking the two
    // SetViewport calls alone would not prove that the clear fell between them.
    EXPECT_EQ(m_Recording->m_LastClearViewport.ViewWidth, 320);

    // Nothing to clear: no call at all.
    m_Recording->ResetLog();
    // The flag passed here asks for no buffer to be cleared, so the context must return success
    // without touching the rasterizer, viewport included.
    EXPECT_EQ(m_RenderContext->Clear(ROX_RENDER_BACKGROUNDSPRITES), OX_OK);
    EXPECT_TRUE(m_Recording->m_Calls.empty());

    ASSERT_EQ(m_RenderContext->Clear(ROX_RENDER_CLEARSTENCIL, 5), OX_OK);
    EXPECT_EQ(m_RenderContext->GetUsedStencilBits(), 5u);
}

TEST_F(ROXRenderContextRenderTest, DrawSceneClearsStatisticsUnlessThreeDIsDisabled)
{
    // A planted count of 7 shows whether the statistics were reset. It must survive a draw with 3D
    // disabled and drop to 0 in the full draw that follows.
    m_RenderContext->m_Stats.NbTrianglesDrawn = 7;
    m_Recording->ResetLog();
    ASSERT_EQ(m_RenderContext->DrawScene(ROX_RENDER_DISABLE3D), OX_OK);
    EXPECT_EQ(m_RenderContext->GetStats().NbTrianglesDrawn, 7);
    EXPECT_EQ(m_Recording->CountCalls("BeginScene"), 0);

    ASSERT_EQ(m_RenderContext->DrawScene(), OX_OK);
    OXRenderStats stats;
    m_RenderContext->GetStats(&stats);
    EXPECT_EQ(stats.NbTrianglesDrawn, 0);
    // The cache miss figure is taken from the rasterizer's count of applied state changes. The
    // check that it is above 0 keeps the comparison from passing on two zeros.
    EXPECT_EQ(stats.RenderStateCacheMiss, m_Recording->m_AppliedRenderStateChanges);
    EXPECT_GT(stats.RenderStateCacheMiss, 0);
    m_RenderContext->GetStats(nullptr);
}

// Skipping the presentation is not an error: each call returns OX_OK whether or not the rasterizer
// is asked to present. The log is not reset between the calls, so the count staying at 1 shows
// that the device change suppressed the last one.
TEST_F(ROXRenderContextRenderTest, BackToFrontPresentsOnlyWhenSwappingAndNotDuringDeviceChange)
{
    m_Recording->ResetLog();
    EXPECT_EQ(m_RenderContext->BackToFront(ROX_RENDER_CLEARZ), OX_OK);
    EXPECT_EQ(m_Recording->CountCalls("BackToFront"), 0);
    EXPECT_EQ(m_RenderContext->BackToFront(ROX_RENDER_BUFFERSWAPPING | ROX_RENDER_WAITVBL), OX_OK);
    // The logged argument 1 comes from the vertical sync flag passed along with the swap flag.
    EXPECT_EQ(m_Recording->CountCalls("BackToFront", {1}), 1);
    m_RenderContext->m_DeviceChange = 1;
    EXPECT_EQ(m_RenderContext->BackToFront(ROX_RENDER_BUFFERSWAPPING), OX_OK);
    EXPECT_EQ(m_Recording->CountCalls("BackToFront"), 1);
    m_RenderContext->m_DeviceChange = 0;
}

TEST_F(ROXRenderContextRenderTest, DebugModeWithoutAKeyboardNeverBlocks)
{
    m_Manager->SetRenderOptions("EnableDebugMode", 1);
    m_Manager->SetRenderOptions("EnableScreenDump", 1);
    m_RenderContext->m_DebugModeFlags = 3;
    EXPECT_EQ(m_RenderContext->BackToFront(ROX_RENDER_BUFFERSWAPPING), OX_OK);
    EXPECT_EQ(std::string(m_RenderContext->m_DebugText.CStr()), "DEBUG RENDER MODE : Ins,Home,Page Up\n\n");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(std::string(m_RenderContext->m_RenderStatesText.CStr()).rfind("Render States\n\nClipping : ", 0), 0u);
}

TEST_F(ROXRenderContextRenderTest, DumpRenderStatesNamesValuesAndPrintsNumbersBeyondTheNames)
{
    m_Recording->SetRenderState(NU_RS_FILLMODE, 2);
    m_Recording->SetRenderState(NU_RS_ZENABLE, 1);
    // The value 42 lies beyond the named compare functions, so the dump must fall back to the
    // number. A fog enable of 0 leaves the fog line out altogether.
    m_Recording->SetRenderState(NU_RS_ZFUNC, 42);
    m_Recording->SetRenderState(NU_RS_FOGENABLE, 0);
    m_RenderContext->DumpRenderStates();
    const std::string text = m_RenderContext->m_RenderStatesText.CStr();
    EXPECT_EQ(text.rfind("Render States\n\nClipping : On\nLighting : On\n", 0), 0u);
    EXPECT_NE(text.find("Fill Mode : Wireframe\n"), std::string::npos);
    EXPECT_NE(text.find("Z Cmp Function : 42\n"), std::string::npos);
    EXPECT_EQ(text.find("Fog : "), std::string::npos);
}

TEST_F(ROXRenderContextRenderTest, DrawPrimitiveCountsByPrimitiveType)
{
    struct Case {
        NU_PRIMITIVE_TYPE Type;
        int Vertices;
        int Indices; // 0: none
        int Points, Lines, Triangles;
    };
    // Counts follow the indices when there are any and the vertices otherwise. A line strip of 5
    // vertices gives 5 - 1 = 4 lines, a triangle list of 9 indices gives 9 / 3 = 3 triangles, and
    // a fan of 6 indices gives 6 - 2 = 4. The vertices processed stay those of the structure, 4 in
    // both indexed cases.
    const Case cases[] = {
        {NU_POINTLIST, 3, 0, 3, 0, 0},      {NU_LINELIST, 6, 0, 0, 3, 0},      {NU_LINESTRIP, 5, 0, 0, 4, 0},
        {NU_TRIANGLELIST, 4, 9, 0, 0, 3},   {NU_TRIANGLESTRIP, 5, 0, 0, 0, 3}, {NU_TRIANGLEFAN, 4, 6, 0, 0, 4},
    };
    // No index exceeds 3, so the array is valid for the indexed cases, which have 4 vertices each.
    // The fan uses only the first 6 entries.
    uint16_t indices[9] = {0, 1, 2, 0, 2, 3, 0, 3, 1};
    for (const Case& c : cases) {
        m_RenderContext->m_Stats = OXRenderStats();
        OXDrawPrimitiveData* data = m_RenderContext->GetDrawPrimitiveStructure(OX_DP_TRANSFORM, c.Vertices);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(m_RenderContext->DrawPrimitive(c.Type, c.Indices ? indices : nullptr, c.Indices, data), 1);
        const OXRenderStats& stats = m_RenderContext->GetStats();
        EXPECT_EQ(stats.NbPointsDrawn, c.Points) << c.Type;
        EXPECT_EQ(stats.NbLinesDrawn, c.Lines) << c.Type;
        EXPECT_EQ(stats.NbTrianglesDrawn, c.Triangles) << c.Type;
        EXPECT_EQ(stats.NbVerticesProcessed, c.Vertices) << c.Type;
    }

    m_RenderContext->m_Stats = OXRenderStats();
    // A default structure holds no vertices. Such a draw, like one with a null structure, must
    // return 0 before any count or rasterizer call is made.
    OXDrawPrimitiveData empty;
    m_Recording->ResetLog();
    EXPECT_EQ(m_RenderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, &empty), 0);
    EXPECT_EQ(m_RenderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, nullptr), 0);
    EXPECT_EQ(m_RenderContext->GetStats().NbVerticesProcessed, 0);
    EXPECT_TRUE(m_Recording->m_Calls.empty());
}

TEST_F(ROXRenderContextRenderTest, DrawPrimitiveLightsOnlyWithNormalsAndAnnouncesColours)
{
    OXDrawPrimitiveData* data = m_RenderContext->GetDrawPrimitiveStructure(OX_DP_TRANSFORM | OX_DP_COLOR, 3);
    ASSERT_NE(data, nullptr);
    // Only the flag is removed; the colour array stays in the structure. The draw reaching the
    // rasterizer must carry the flag again, so a caller that fills colours need not announce them.
    data->Flags &= ~static_cast<uint32_t>(OX_DP_COLOR);
    m_RenderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, data);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_LIGHTING), 0);
    ASSERT_FALSE(m_Recording->m_Draws.empty());
    EXPECT_TRUE(m_Recording->m_Draws.back().Data.Flags & OX_DP_COLOR);

    // The light flag asks for normals, which is what turns lighting on. The structure above had
    // none, so its draw had to switch lighting off.
    data = m_RenderContext->GetDrawPrimitiveStructure(OX_DP_TRANSFORM | OX_DP_LIGHT, 3);
    m_RenderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, data);
    EXPECT_EQ(m_Recording->LastRenderState(NU_RS_LIGHTING), 1);
}

TEST_F(ROXRenderContextRenderTest, DrawPrimitiveStructureIsSystemMemoryWithoutVertexBuffers)
{
    // With no capabilities reported, the vertex buffer request cannot be met. The context must
    // drop that flag and hand out its own arrays instead.
    m_Driver.m_RasterizerCaps = 0;
    OXDrawPrimitiveData* data =
        m_RenderContext->GetDrawPrimitiveStructure(OX_DP_VBUFFER | OX_DP_TRANSFORM | OX_DP_SPECULAR, 10);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Flags, static_cast<uint32_t>(OX_DP_TRANSFORM | OX_DP_SPECULAR));
    EXPECT_EQ(data->VertexCount, 10);
    // A position is four floats, 16 bytes, and the array starts on a 16-byte boundary.
    EXPECT_EQ(data->PositionStride, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data->PositionPtr) % 16, 0u);
    EXPECT_NE(data->SpecularColorPtr, nullptr);
    EXPECT_EQ(data->ColorPtr, nullptr);
    // The arrays grow and stay usable across the whole count.
    data = m_RenderContext->GetDrawPrimitiveStructure(OX_DP_TRANSFORM, 5000);
    // Writes the last float of the last vertex: 5000 * 4 - 1 = 19999. An array that had not grown
    // from the 10 vertices requested before would be overrun here.
    static_cast<float*>(data->PositionPtr)[5000 * 4 - 1] = 1.0f;

    uint16_t* indices = m_RenderContext->GetDrawPrimitiveIndices(12);
    // A request that fits gets the same storage back, so the pointer is shared between calls and
    // not a fresh allocation for each caller. The next request, for 100 indices, goes past the
    // earlier 12.
    EXPECT_EQ(m_RenderContext->GetDrawPrimitiveIndices(6), indices);
    m_RenderContext->GetDrawPrimitiveIndices(100)[99] = 7;
}

TEST_F(ROXRenderContextRenderTest, SharedVertexBufferAppendsThenRestartsWhenFull)
{
    OXDrawPrimitiveData* first = m_RenderContext->GetDrawPrimitiveStructure(OX_DP_VBUFFER | OX_DP_TRANSFORM, 3000);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Flags & OX_DP_VBUFFER);
    // In the log of a lock, argument 0 is the buffer, 1 the start and 3 the lock flags. The flags
    // change from 1 for the first lock to 2 for the restart.
    const auto locks = m_Recording->Calls("LockVertexBuffer");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].Arguments[1], 0);
    EXPECT_EQ(locks[0].Arguments[3], 1);
    const int buffer = static_cast<int>(locks[0].Arguments[0]);
    EXPECT_EQ(m_RenderContext->m_VertexBufferLockCount, 1);

    // 3000 more do not fit after the first 3000 of 4096: writing restarts with a discard.
    ASSERT_NE(m_RenderContext->LockCurrentVB(3000), nullptr);
    const auto relocks = m_Recording->Calls("LockVertexBuffer");
    ASSERT_EQ(relocks.size(), 2u);
    EXPECT_EQ(relocks[1].Arguments[1], 0);
    EXPECT_EQ(relocks[1].Arguments[3], 2);
    EXPECT_EQ(m_RenderContext->m_VertexBufferLockCount, 2);

    // Drawing consumes every outstanding lock and draws from the buffer.
    m_Recording->ResetLog();
    EXPECT_EQ(m_RenderContext->DrawPrimitive(NU_TRIANGLELIST, nullptr, 0, first), 1);
    // Both locks above are still outstanding, so one draw must unlock twice. Leaving one behind
    // would mean drawing from a buffer that is still locked.
    EXPECT_EQ(m_Recording->CountCalls("UnlockVertexBuffer", {buffer}), 2);
    EXPECT_EQ(m_Recording->CountCalls("DrawPrimitiveVB", {NU_TRIANGLELIST, buffer, 0, 3000}), 1);
    EXPECT_EQ(m_RenderContext->m_VertexBufferLockCount, 0);
    // Releasing with no lock outstanding still reports success, and the count stays at 0 instead
    // of going negative.
    EXPECT_EQ(m_RenderContext->ReleaseCurrentVB(), 1);
    EXPECT_EQ(m_RenderContext->m_VertexBufferLockCount, 0);
}

// The return codes tell the failures apart only in part: -1 stands for a missing name as well as a
// failed read-back, while -21 means that the pixels were read but no writer took them.
TEST_F(ROXRenderContextRenderTest, DumpToFileReportsMissingNameFailedReadBackAndNoWriter)
{
    NuRect whole(0.0f, 0.0f, 320.0f, 240.0f);
    EXPECT_EQ(m_RenderContext->DumpToFile(nullptr, &whole, 1), -1);

    // The read-back asks the size first, then fills a buffer of that size.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "rframe_dump_test.bmp";
    m_Recording->ResetLog();
    EXPECT_EQ(m_RenderContext->DumpToFile(path.string().c_str(), &whole, 2), -21); // no bitmap writer loaded
    const auto reads = m_Recording->Calls("CopyToMemory");
    ASSERT_EQ(reads.size(), 2u);
    // The second logged argument is the buffer given to DumpToFile. The last one changes from 0 to
    // 1 between the size query and the call that fills the memory.
    EXPECT_EQ(reads[0].Arguments, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(reads[1].Arguments, (std::vector<int64_t>{1, 2, 1}));

    // A read-back of 0 must end the dump with -1. The check for the file also covers the earlier
    // attempt, since both use the same path.
    m_Recording->m_CopyToMemoryResult = 0;
    EXPECT_EQ(m_RenderContext->DumpToFile(path.string().c_str(), &whole, 1), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ROXRenderContextRenderTest, TransformProjectsThroughTheRasterizer)
{
    // All four floats start at -1 so that a write is noticeable. The fourth must still be -1
    // afterwards, as Transform may fill no more than three.
    float screen[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    NuVector point(0.0f, 0.0f, 0.0f);
    m_RenderContext->Transform(screen, &point);
    EXPECT_EQ(m_Recording->CountCalls("TransformVertices", {1}), 1);
    EXPECT_EQ(screen[3], -1.0f);

    OXTransformVertexData* none = nullptr;
    m_Recording->ResetLog();
    m_RenderContext->TransformVertices(3, none);
    EXPECT_EQ(m_Recording->CountCalls("TransformVertices"), 0);
}

TEST_F(ROXRenderContextRenderTest, BoundingBoxStartsEmpty)
{
    NuBbox box;
    m_RenderContext->GetBoundingBox(&box);
    // An empty box is inverted, with its maximum far below its minimum. Merging a first point by
    // minimum and maximum then yields exactly that point.
    EXPECT_FLOAT_EQ(box.Max.x, -1e30f);
    EXPECT_FLOAT_EQ(box.Min.x, 1e30f);
    m_RenderContext->GetBoundingBox(nullptr);
}

TEST_F(ROXRenderContextRenderTest, StereoDrawsBothEyesAndRestoresViewpointAndProjection)
{
    m_Driver.m_Stereo = 1;
    ROX3dEntity* viewpoint = m_RenderContext->GetViewpoint();
    ASSERT_NE(viewpoint, nullptr);
    // Held by value, so it keeps the position from before the frame even while the viewpoint is
    // moved for each eye.
    const NuMatrix former = viewpoint->GetWorldMatrix();
    ASSERT_EQ(m_RenderContext->Render(), OX_OK);
    std::vector<int64_t> buffers;
    for (const RecordedCall& call : m_Recording->Calls("SetDrawBuffer"))
        buffers.push_back(call.Arguments[0]);
    // Two scenes are drawn, and the sequence must end on buffer 0 again. The zero checks below
    // show that the projection shift is undone both in the context's matrix and in the last one
    // sent to the rasterizer.
    EXPECT_EQ(buffers, (std::vector<int64_t>{0, 2, 1, 0}));
    EXPECT_EQ(m_Recording->CountCalls("BeginScene"), 2);
    EXPECT_EQ(m_RenderContext->m_ProjectionMatrix.Data[2][0], 0.0f);
    EXPECT_EQ(m_Recording->m_LastMatrices[OX_MATRIX_PROJECTION].Data[2][0], 0.0f);
    EXPECT_EQ(viewpoint->GetWorldMatrix().Data[3][0], former.Data[3][0]);

    // A failing clear still restores the draw buffer.
    m_Recording->ResetLog();
    // Taking the viewpoint away makes Render fail partway. It is put back afterwards, because the
    // scene list belongs to the fixture's context.
    m_RenderContext->m_SceneList->m_Viewpoint = nullptr;
    EXPECT_EQ(m_RenderContext->Render(), OXERR_NOTINITIALIZED);
    EXPECT_EQ(m_Recording->Calls("SetDrawBuffer").back().Arguments[0], 0);
    m_RenderContext->m_SceneList->m_Viewpoint = viewpoint;
    m_Driver.m_Stereo = 0;
}

TEST_F(ROXRenderContextRenderTest, SubViewRenderKeepsPickListAndRecordsTheSubView)
{
    // A planted entry shows who clears the pick list: a sub-view render must leave it alone, and
    // the next full render must empty it.
    m_RenderContext->m_PickList.PushBack(ROXPickListEntry{});
    const uint32_t options = ROX_RENDER_DEFAULTSETTINGS | ROX_RENDER_SUBVIEWRENDER;
    ASSERT_EQ(m_RenderContext->Render(options), OX_OK);
    EXPECT_EQ(m_RenderContext->m_PickList.Size(), 1);
    ASSERT_EQ(m_RenderContext->m_SubViews.Size(), 1);
    // The time manager syncs to the screen by default, which adds the vertical sync.
    EXPECT_EQ(m_RenderContext->m_SubViews[0].RenderFlags, options | ROX_RENDER_WAITVBL);
    EXPECT_EQ(m_RenderContext->m_SubViews[0].CameraId, 0u);

    ASSERT_EQ(m_RenderContext->Render(), OX_OK);
    EXPECT_EQ(m_RenderContext->m_PickList.Size(), 0);
    // The count stays at 1 after the full render, so sub-view records do not pile up from one
    // frame to the next.
    EXPECT_EQ(m_RenderContext->m_SubViews.Size(), 1);
}

namespace {

// Render callback that appends each object to the vector passed as its argument. The resulting
// order is the drawing order that the pick list is compared with.
void LogDrawn(OXRenderContext*, OXRenderObject* object, void* argument)
{
    static_cast<std::vector<OXRenderObject*>*>(argument)->push_back(object);
}

} // namespace

// The pick list keeps its storage from frame to frame: each full frame must
// still list exactly the entities it drew, in drawing order, and nothing a
// longer frame before it left behind.
TEST_F(ROXRenderContextRenderTest, EachFrameListsOnlyTheEntitiesItDrewForPicking)
{
    // The box reaches 1000 units from the origin on every side so that no entity is culled. The
    // size assertion after the first frame confirms that all 40 were drawn.
    const NuBbox around(NuVector(-1000.0f, -1000.0f, -1000.0f), NuVector(1000.0f, 1000.0f, 1000.0f));
    std::vector<ROX3dEntity*> entities;
    std::vector<OXRenderObject*> drawn;
    for (int index = 0; index < 40; ++index) {
        auto* entity = ROX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Listed"));
        entity->SetBoundingBox(&around, 1);
        entity->SetRenderCallback(LogDrawn, &drawn);
        entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
        m_RenderContext->AddObject(entity);
        entities.push_back(entity);
    }
    auto listed = [&] {
        std::vector<OXRenderObject*> result;
        for (const ROXPickListEntry& entry : m_RenderContext->m_PickList)
            result.push_back(entry.Entity);
        return result;
    };
    ASSERT_EQ(m_RenderContext->Render(), OX_OK);
    ASSERT_EQ(drawn.size(), entities.size());
    EXPECT_EQ(listed(), drawn);
    // Hides indices 0, 3, up to 39, which is (40 + 2) / 3 = 14 entities, and leaves 26 to draw.
    for (size_t index = 0; index < entities.size(); index += 3)
        entities[index]->Show(OX_HIDE);
    // The first pass follows a longer frame, where stale entries would show. The second follows
    // one of equal length.
    for (int frame = 0; frame < 2; ++frame) {
        drawn.clear();
        ASSERT_EQ(m_RenderContext->Render(), OX_OK);
        EXPECT_EQ(drawn.size(), entities.size() - (entities.size() + 2) / 3);
        EXPECT_EQ(listed(), drawn) << "frame " << frame;
    }
}

// The rate each frame reports against the test's own clock. The context
// reads its clock somewhere inside each Render, so the test brackets every
// reading by the times just before and after that Render and checks the
// rate against the bounds those brackets allow: a thread preempted around a
// Render widens the bounds instead of failing the test. The first measured
// frame seeds the rate, each frame of the first second blends in as the
// seconds do later, and the first whole second then blends in its own mean.
TEST_F(ROXRenderContextRenderTest, TheFrameRateIsRightFromTheSecondFrameAndSmoothedFromItsSeed)
{
    using Clock = std::chrono::steady_clock;
    struct Bracket
    {
        Clock::time_point Before, After;
    };
    const auto render = [this]() {
        Bracket bracket{ Clock::now(), {} };
        // A fatal assertion returns without a value and would not compile in a lambda that returns
        // a bracket, so this check is a non-fatal one.
        EXPECT_EQ(m_RenderContext->Render(), OX_OK);
        bracket.After = Clock::now();
        return bracket;
    };
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    // The rates allow for float arithmetic and the context's tick rate,
    // measured against the test's clock at start-up; the second's edge is
    // tighter so that frames near it are seldom in doubt.
    constexpr double Slack = 0.01, EdgeSlack = 0.002;
    const auto within = [](double value, double low, double high) {
        return value >= low * (1.0 - Slack) && value <= high * (1.0 + Slack);
    };

    const Bracket first = render();
    Bracket last = first;
    EXPECT_EQ(m_RenderContext->GetStats().SmoothedFps, 0.0f) << "one frame has no duration yet";
    double low = 0.0, high = 0.0; // bounds of the rate the context keeps
    // Counts the intervals between renders, not the renders themselves, so the mean over the first
    // second is this count divided by the elapsed time.
    for (int frames = 1;; ++frames) {
        // Alternating pauses of 12 and 4 ms make neighbouring rates differ widely, so a blended
        // rate can be told from the last frame's own.
        std::this_thread::sleep_for(std::chrono::milliseconds(frames % 2 ? 12 : 4));
        const Bracket now = render();
        // The context read its clock somewhere within each bracket. The interval is therefore at
        // least the gap between the brackets and at most the span from the start of one to the end
        // of the other.
        const double shortest = ms(last.After, now.Before), longest = ms(last.Before, now.After);
        const double elapsedLow = ms(first.After, now.Before), elapsedHigh = ms(first.Before, now.After);
        last = now;
        const double reported = m_RenderContext->GetStats().SmoothedFps;
        // The rate kept so far blended with a new measurement in [from, to].
        const auto blendLow = [&](double from) { return frames == 1 ? from : low * 0.1 + from * 0.9; };
        const auto blendHigh = [&](double to) { return frames == 1 ? to : high * 0.1 + to * 0.9; };
        // The bounds cross over: the longest possible interval gives the lowest rate and the
        // shortest gives the highest.
        const double frameLow = blendLow(1000.0 / longest), frameHigh = blendHigh(1000.0 / shortest);
        const double secondLow = blendLow(frames * 1000.0 / elapsedHigh);
        const double secondHigh = blendHigh(frames * 1000.0 / elapsedLow);
        // Below about 998 ms the second has surely not passed, and from about 1002 ms it surely
        // has. In between, either rate is accepted. Once the second has surely passed, only its
        // own rate will do, so the loop ends by a match or a failed assertion.
        const bool beforeTheSecond = elapsedHigh * (1.0 + EdgeSlack) < 1000.0;
        const bool afterTheSecond = elapsedLow * (1.0 - EdgeSlack) >= 1000.0;
        const bool frameRate = !afterTheSecond && within(reported, frameLow, frameHigh);
        const bool secondRate = !beforeTheSecond && within(reported, secondLow, secondHigh);
        ASSERT_TRUE(frameRate || secondRate)
            << "frame " << frames + 1 << " reports " << reported << "; a frame's blend allows [" << frameLow << ", "
            << frameHigh << "], the first second's [" << secondLow << ", " << secondHigh << "]";
        // Near the second the context's own clock decided which it was.
        if (secondRate)
            break;
        // The bounds are carried forward, not the reported value, so that the next frame is
        // checked against the whole blending history. Each step shrinks the older uncertainty to a
        // tenth.
        low = frameLow;
        high = frameHigh;
    }
}

} // namespace
