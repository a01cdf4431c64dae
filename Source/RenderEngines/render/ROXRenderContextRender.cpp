// The frame cycle of a render context: Render, Clear, DrawScene and
// BackToFront, the user callback lists, the statistics, the screen dumps and
// the debug render mode, and the immediate drawing entry points.
#include "ROXRenderContext.h"

#include "NuColor.h"
#include "NuDataPath.h"
#include "NuFont.h"
#include "NuKeyboard.h"
#include "NuBitmap.h"
#include "NuMemory.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBitmapHelpers.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterOut.h"
#include "OXPathManager.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "OXTimeManager.h"
#include "OXVertexFormat.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXMaterial.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"
#include "ROXTexture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr OX_PROFILE_CATEGORY RenderProfileCategory = 3;
constexpr const char* StereoPlaneAttributeName = "1CamPl8ne4SterCube2Rend";
// The text is set back to this header after each frame of the debug mode, so the lines gathered
// for one frame do not pile up on those of the last.
constexpr const char* DebugModeHeader = "DEBUG RENDER MODE : Ins,Home,Page Up\n\n";
// The debug texts' rectangles: (1, 1, 300, 400), and from x 300 200 pixels
// wide for the render states; each drawn from one pixel in.
constexpr int DebugTextWidth = 301;
// Used with a left edge of DebugTextWidth - 2 = 299, so the area runs from x 299 to 501 and the
// text, one pixel in, starts at 300.
constexpr int RenderStatesTextWidth = 202;
constexpr int DebugTextBottom = 401;
constexpr const char* DebugTextFace = "MS Sans Serif";
constexpr int DebugTextHeight = 13;
// Vectors shorter than about 3.45e-4, the root of this, are left as they are by NormalizeFast,
// which keeps its division away from zero.
constexpr float SmallestSquaredLength = 1.1920929e-7f; // 2^-23

// Stereo draw buffers of SetDrawBuffer.
constexpr int DrawBufferBoth = 0;
constexpr int DrawBufferRight = 1;
constexpr int DrawBufferLeft = 2;

// The keys the screen dumps and the debug render mode read, as the platform
// holds them now (the asynchronous key states); Ctrl and Alt are either of
// their keys. Key codes are the input manager's.
enum class DebugKey { Control, Alt, F10, F11, Insert, Home, PageUp, R };

bool KeyHeld(DebugKey key)
{
    switch (key) {
    case DebugKey::Control:
        return NuIsKeyHeld(0x1D) || NuIsKeyHeld(0x9D);
    case DebugKey::Alt:
        return NuIsKeyHeld(0x38) || NuIsKeyHeld(0xB8);
    case DebugKey::F10:
        return NuIsKeyHeld(0x44);
    case DebugKey::F11:
        return NuIsKeyHeld(0x57);
    case DebugKey::Insert:
        return NuIsKeyHeld(0xD2);
    case DebugKey::Home:
        return NuIsKeyHeld(0xC7);
    case DebugKey::PageUp:
        return NuIsKeyHeld(0xC9);
    case DebugKey::R:
        return NuIsKeyHeld(0x13);
    }
    // Reached only with a value outside the enumeration, since each listed key returns from its
    // own case.
    return false;
}

// The same three keys enter and leave the debug render mode. RunDebugRenderMode therefore waits
// for a release after each switch, or one long press would switch the mode back on the next frame.
bool DebugQuitKeysHeld() { return KeyHeld(DebugKey::Control) && KeyHeld(DebugKey::Alt) && KeyHeld(DebugKey::F11); }

// The waits poll the keys a millisecond apart: the engine's thread is held
// anyway, and the machine's other work goes on.
void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Waits for the keys to be released in order.
void WaitUntilReleased(std::initializer_list<DebugKey> keys)
{
    // The keys are waited for one after another: one that is already up passes at once, and one
    // pressed again after its turn is not noticed.
    for (DebugKey key : keys)
        while (KeyHeld(key))
            PollPause();
}

// Reciprocal square root with one Newton step, as the engine's vector code does it.
void NormalizeFast(NuVector& vector)
{
    const float squared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    // A vector too short to have a usable direction goes back unscaled, so callers must not count
    // on unit length.
    if (squared <= SmallestSquaredLength)
        return;
    float inverse = 1.0f / std::sqrt(squared);
    // One Newton step for y = 1/sqrt(s): y * (1.5 - 0.5 * s * y * y). With s = 4 and y = 0.5 the
    // bracket is 1.5 - 0.5 = 1, so an exact estimate stays as it is and an inexact one moves
    // closer.
    inverse = inverse * (1.5f - 0.5f * squared * inverse * inverse);
    vector.x *= inverse;
    vector.y *= inverse;
    vector.z *= inverse;
}

// An entry is identified by its function and argument together, so one function may be listed
// several times with different arguments. The temporary flag is not compared: adding a listed pair
// again returns 0 and leaves its old flag in place.
int AddEntry(XArray<OXRenderCallbackEntry>& list, void* function, void* argument, int temporary)
{
    if (!function)
        return 0;
    for (const OXRenderCallbackEntry& entry : list)
        if (entry.Function == function && entry.Argument == argument)
            return 0;
    list.PushBack(OXRenderCallbackEntry{function, argument, temporary});
    return 1;
}

// Stops at the first match, which is enough because AddEntry keeps each pair unique within a list.
// Returns 0 when the pair is not there.
int RemoveEntry(XArray<OXRenderCallbackEntry>& list, void* function, void* argument)
{
    if (!function)
        return 0;
    for (int i = 0; i < list.Size(); ++i)
        if (list[i].Function == function && list[i].Argument == argument) {
            list.RemoveAt(i);
            return 1;
        }
    return 0;
}

// A screen-dump name written from the root of the current drive ("\Name.bmp")
// goes into the player's data folder (the first of the "Data Paths"), or the
// player's own folder without one, under its own leaf name.
std::string ScreenDumpPath(OXContext* context, const char* name)
{
    // Leading separators are dropped so that the name can be joined to a folder: "\Name.bmp"
    // becomes "Name.bmp".
    while (*name == '\\' || *name == '/')
        ++name;
    XString folder;
    OXPathManager* paths = context ? context->GetPathManager() : nullptr;
    const int dataCategory = paths ? paths->GetCategoryIndex(XString("Data Paths")) : -1;
    // The order of the tests matters: without a path manager the category is -1, and the first
    // test ends the condition before paths is used. A missing category, an empty category, a
    // failed lookup and an empty name all lead to the start path.
    if (dataCategory < 0 || paths->GetPathCount(dataCategory) < 1 || paths->GetPathName(dataCategory, 0, folder) != 0 ||
        folder.Length() == 0)
        folder = OXGetStartPath() ? OXGetStartPath() : "";
    std::string path = folder.CStr() ? folder.CStr() : "";
    // A separator is added only where the folder does not end in one. An empty folder gets none,
    // so the name stays relative instead of pointing to the root.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    // The data path is written as the engine writes paths, with '\'.
    return NuDataPath::Resolve((path + name).c_str());
}

// ARGB with each component clamped to 0..1 and truncated from x255.
uint32_t PackColor(const NuColor& color)
{
    auto component = [](float value) {
        // The clamp comes before the cast because a value above 1 would spill into the
        // neighbouring component's bits. Alpha 1, red 0.5, green and blue 0 give 0xFF7F0000, as
        // 127.5 is cut to 127.
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<uint32_t>(value * 255.0f);
    };
    return component(color.a) << 24 | component(color.r) << 16 | component(color.g) << 8 | component(color.b);
}

// The background texture stretched over the whole render area, pre-transformed.
void DrawBackgroundTexture(ROXRenderContext& renderContext, OXTexture* texture)
{
    OXRasterizerContext* rasterizerContext = renderContext.m_RasterizerContext;
    texture->SetAsCurrent(&renderContext, 0, 0);
    rasterizerContext->SetTextureStageState(1, 40, 0);
    rasterizerContext->SetVertexShader(0);
    // By the labels DumpRenderStates gives these indices: lighting (137), clipping (136), z
    // writing (14) and alpha blending (27) go off, fill mode (8) is Solid, shade mode (9) Gouraud
    // and cull mode (22) None. The image must not depend on what the last draw left set.
    static constexpr int states[][2] = {{137, 0}, {29, 0}, {7, 0}, {136, 0}, {14, 0},
                                        {8, 3},   {9, 2},  {27, 0}, {15, 0}, {22, 1}};
    for (const auto& state : states)
        rasterizerContext->SetRenderState(state[0], static_cast<uint32_t>(state[1]));
    static constexpr int stageStates[][2] = {{39, 1}, {16, 2}, {17, 2}, {24, 0}, {11, 0}};
    for (const auto& state : stageStates)
        rasterizerContext->SetTextureStageState(0, state[0], static_cast<uint32_t>(state[1]));

    const float width = static_cast<float>(renderContext.m_CurrentSettings.Width);
    const float height = static_cast<float>(renderContext.m_CurrentSettings.Height);
    // Corners in pixels with w = 1, listed around the edge so that the fan makes two triangles,
    // 0-1-2 and 0-2-3. At 800 by 600 the third corner is (800, 600).
    float positions[4][4] = {{0.0f, 0.0f, 0.0f, 1.0f}, {width, 0.0f, 0.0f, 1.0f}, {width, height, 0.0f, 1.0f},
                             {0.0f, height, 0.0f, 1.0f}};
    float coordinates[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    uint32_t diffuse[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    OXDrawPrimitiveData data;
    data.VertexCount = 4;
    data.Flags = OX_DP_TEXTURE0;
    data.PositionPtr = positions;
    data.PositionStride = 16;
    data.TexCoordPtr = coordinates;
    data.TexCoordStride = 8;
    data.ColorPtr = diffuse;
    data.ColorStride = 4;
    rasterizerContext->DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, &data);
    // Only these three states are switched on again, to 1 and not to their former values. The
    // others stay as set above, so whatever draws next has to set the ones it depends on.
    rasterizerContext->SetRenderState(7, 1);
    rasterizerContext->SetRenderState(14, 1);
    rasterizerContext->SetRenderState(136, 1);
}

const char* OnOff(uint32_t value) { return value ? "On\n" : "Off\n"; }

// Writes the name a state value stands for, or the bare number when the value lies past the table.
// Each name brings its own line end. With the nine comparison names, 8 gives "Always" and 12 gives
// "12".
template <size_t N>
void AppendNamed(XString& text, const char* label, uint32_t value, const char* const (&names)[N])
{
    text << label;
    if (value < N) {
        text << names[value];
    } else {
        char number[16];
        std::snprintf(number, sizeof(number), "%u\n", value);
        text << number;
    }
}

void AppendNumber(XString& text, const char* label, uint32_t value)
{
    // Sixteen characters are enough: the largest 32-bit value has ten digits, and the line end and
    // the terminator make twelve.
    char number[16];
    std::snprintf(number, sizeof(number), "%u\n", value);
    text << label << number;
}

} // namespace

// OXRenderCallbackList

// Temporary entries are registered with the render manager, which removes
// them at its next PreProcess or OnOXPause.
int OXRenderCallbackList::AddPreCallback(void* function, void* argument, int temporary,
                                         ROXRenderManager* renderManager)
{
    // Registration follows only a real insertion, so a pair that is already listed is not
    // registered a second time. Without a render manager a temporary entry stays until it is
    // removed or the list is cleared.
    const int added = AddEntry(m_PreCallbacks, function, argument, temporary);
    if (added && temporary && renderManager)
        renderManager->RegisterTemporaryCallback(this, function, argument, 1);
    return added;
}

int OXRenderCallbackList::AddPostCallback(void* function, void* argument, int temporary,
                                          ROXRenderManager* renderManager)
{
    const int added = AddEntry(m_PostCallbacks, function, argument, temporary);
    // The last argument, 0 here and 1 in AddPreCallback, tells the render manager which of the two
    // lists the entry belongs to.
    if (added && temporary && renderManager)
        renderManager->RegisterTemporaryCallback(this, function, argument, 0);
    return added;
}

int OXRenderCallbackList::RemovePreCallback(void* function, void* argument)
{
    return RemoveEntry(m_PreCallbacks, function, argument);
}

int OXRenderCallbackList::RemovePostCallback(void* function, void* argument)
{
    return RemoveEntry(m_PostCallbacks, function, argument);
}

// Holds one callback at most: a second call overwrites the first one's function and argument in
// the same entry. The list owns that entry, allocates it on first use and deletes it in
// RemoveCallback.
int OXRenderCallbackList::SetCallback(void* function, void* argument)
{
    if (!function)
        return 0;
    if (!m_Callback)
        m_Callback = new OXRenderCallbackEntry;
    m_Callback->Function = function;
    m_Callback->Argument = argument;
    m_Callback->Temporary = 0;
    return 1;
}

// Returns 1 whether or not a callback was set. The pointer is reset so that SetCallback allocates
// anew and a second removal deletes nothing.
int OXRenderCallbackList::RemoveCallback()
{
    delete m_Callback;
    m_Callback = nullptr;
    return 1;
}

// Drops both lists and the single callback, whether the entries are temporary or not.
void OXRenderCallbackList::Clear()
{
    m_PreCallbacks.Clear();
    m_PostCallbacks.Clear();
    RemoveCallback();
}

// Callbacks of the render context

int ROXRenderContext::AddPreRenderCallback(OXRenderContextCallback function, void* argument, int temporary)
{
    // List 0 holds the pre-render callbacks and the ordinary post-render ones, list 1 the
    // post-render ones added with beforeTransparent, and list 2 the post-sprite ones. The function
    // is stored as a plain pointer and must be cast back to its own type before it is called.
    return m_CallbackLists[0].AddPreCallback(reinterpret_cast<void*>(function), argument, temporary,
                                             m_RenderManager);
}

int ROXRenderContext::RemovePreRenderCallback(OXRenderContextCallback function, void* argument)
{
    return m_CallbackLists[0].RemovePreCallback(reinterpret_cast<void*>(function), argument);
}

int ROXRenderContext::AddPostRenderCallback(OXRenderContextCallback function, void* argument, int temporary,
                                            int beforeTransparent)
{
    OXRenderCallbackList& list = m_CallbackLists[beforeTransparent ? 1 : 0];
    return list.AddPostCallback(reinterpret_cast<void*>(function), argument, temporary, m_RenderManager);
}

int ROXRenderContext::RemovePostRenderCallback(OXRenderContextCallback function, void* argument)
{
    // The caller does not say whether the callback was added with beforeTransparent, so both lists
    // are searched. The same pair may stand in each of them.
    m_CallbackLists[0].RemovePostCallback(reinterpret_cast<void*>(function), argument);
    return m_CallbackLists[1].RemovePostCallback(reinterpret_cast<void*>(function), argument);
}

int ROXRenderContext::AddPostSpriteRenderCallback(OXRenderContextCallback function, void* argument, int temporary)
{
    return m_CallbackLists[2].AddPostCallback(reinterpret_cast<void*>(function), argument, temporary,
                                              m_RenderManager);
}

int ROXRenderContext::RemovePostSpriteRenderCallback(OXRenderContextCallback function, void* argument)
{
    return m_CallbackLists[2].RemovePostCallback(reinterpret_cast<void*>(function), argument);
}

// The frame

namespace {

// Looks up the camera that an attribute of the attached camera names by object ID. The member is
// cleared first, so each early return leaves it null, which tells RenderStereo to shift the
// projection itself.
void FindStereoPlaneCamera(ROXRenderContext& renderContext)
{
    renderContext.m_StereoPlaneCamera = nullptr;
    ROXCamera* camera = renderContext.GetAttachedCamera();
    if (!camera || !renderContext.GetOXContext() || !renderContext.GetOXContext()->GetAttributeManager())
        return;
    const int attributeType = renderContext.GetOXContext()->GetAttributeManager()->GetAttributeTypeByName(StereoPlaneAttributeName);
    if (attributeType < 0)
        return;
    OXParameterOut* parameter = camera->GetAttributeParameter(attributeType);
    if (!parameter)
        return;
    // Zero serves as "no object": a failed read and an attribute that was never filled in end the
    // search alike.
    OX_ID id = 0;
    if (parameter->GetValue(&id, 0) != OX_OK || !id)
        return;
    OXObject* object = renderContext.GetOXContext()->GetObjectA(id);
    // The ID may belong to any object, so its class is checked before it is taken as a camera.
    if (object && OXIsChildClassOf(object, ROXCamera::m_ClassID))
        renderContext.m_StereoPlaneCamera = dynamic_cast<ROXCamera*>(object);
}

// Clears and then draws once. A failed clear ends the frame before anything is drawn, and Render
// then does not present it.
OXERROR RenderMono(ROXRenderContext& renderContext, uint32_t options)
{
    const OXERROR cleared = renderContext.Clear(options, 0);
    if (cleared != OX_OK)
        return cleared;
    return renderContext.DrawScene(options);
}

// Clears both eyes' buffers once, then draws the scene twice with the viewpoint moved half the eye
// separation to each side. Unless a stereo plane camera is set, the projection is also skewed in
// opposite directions for the two eyes.
OXERROR RenderStereo(ROXRenderContext& renderContext, uint32_t options)
{
    ROX3dEntity* viewpoint = renderContext.GetViewpoint();
    const NuMatrix former = viewpoint ? viewpoint->GetWorldMatrix() : NuMatrix();
    // Run on every way out from here on, so that a failed eye leaves neither a moved viewpoint nor
    // a single draw buffer behind. The skew term is set to 0 and not to a saved value, which fits
    // a projection that has none outside this function.
    auto restore = [&]() {
        if (viewpoint)
            viewpoint->SetWorldMatrix(former);
        renderContext.m_ProjectionMatrix.Data[2][0] = 0.0f;
        renderContext.m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, renderContext.m_ProjectionMatrix);
        renderContext.m_RasterizerContext->SetDrawBuffer(DrawBufferBoth);
    };

    // With both buffers selected, the one Clear below serves the left and the right image.
    renderContext.m_RasterizerContext->SetDrawBuffer(DrawBufferBoth);
    const OXERROR cleared = renderContext.Clear(options, 0);
    // An error from the clear is reported before the missing viewpoint.
    if (cleared != OX_OK || !viewpoint) {
        restore();
        return cleared != OX_OK ? cleared : OXERR_NOTINITIALIZED;
    }

    // Row 0 of the world matrix is the viewpoint's sideways axis and row 3 its position. The axis
    // is normalized because a scaled viewpoint would otherwise stretch the eye separation.
    NuVector axis(former.Data[0][0], former.Data[0][1], former.Data[0][2]);
    NormalizeFast(axis);
    const float halfSeparation = renderContext.m_EyeSeparation * 0.5f;
    NuMatrix left = former;
    NuMatrix right = former;
    for (int column = 0; column < 3; ++column) {
        // Indexing from x relies on the vector's three components lying next to each other. With a
        // separation of 0.06 and the axis (1, 0, 0), the left eye moves to x - 0.03 and the right
        // one to x + 0.03.
        const float offset = (&axis.x)[column] * halfSeparation;
        left.Data[3][column] -= offset;
        right.Data[3][column] += offset;
    }
    // Separation 0.1, near plane 1 and focal distance 10 give 2 * 0.1 * 1 / 10 = 0.02, of which
    // each eye takes half with its own sign. A focal distance of 0 means no skew instead of a
    // division by zero.
    const float eyeShift = renderContext.m_FocalDistance != 0.0f ? 2.0f * renderContext.m_EyeSeparation * renderContext.m_NearPlane / renderContext.m_FocalDistance : 0.0f;

    renderContext.m_RasterizerContext->SetDrawBuffer(DrawBufferLeft);
    viewpoint->SetWorldMatrix(left);
    if (!renderContext.m_StereoPlaneCamera) {
        // The projection is brought up to date before the skew goes in, because the skew is scaled
        // by its [0][0] element. The right eye does not repeat this call: it overwrites the same
        // element with the opposite sign.
        renderContext.UpdateProjection(0);
        renderContext.m_ProjectionMatrix.Data[2][0] = -0.5f * eyeShift * renderContext.m_ProjectionMatrix.Data[0][0];
        renderContext.m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, renderContext.m_ProjectionMatrix);
    }
    const OXERROR leftResult = renderContext.DrawScene(options);
    // When the left eye fails the right one is not drawn, and the left one's error is returned.
    if (leftResult != OX_OK) {
        restore();
        return leftResult;
    }

    renderContext.m_RasterizerContext->SetDrawBuffer(DrawBufferRight);
    viewpoint->SetWorldMatrix(right);
    if (!renderContext.m_StereoPlaneCamera) {
        renderContext.m_ProjectionMatrix.Data[2][0] = 0.5f * eyeShift * renderContext.m_ProjectionMatrix.Data[0][0];
        renderContext.m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, renderContext.m_ProjectionMatrix);
    }
    const OXERROR rightResult = renderContext.DrawScene(options);
    restore();
    return rightResult;
}

// The stopwatch runs from the context's creation, and the frames of one
// play state are not the next one's (loading, a pause, a display switch
// lie between them), so a measurement starts at the first frame drawn in
// a play state. Until it has measured a whole second, every frame is a
// measurement of its own: the first seeds the rate, so that it is right
// from the second frame on instead of blending with 0, and the next ones
// smooth it as the seconds do later.
void UpdateFrameRate(ROXRenderContext& renderContext)
{
    // The frame is counted before the restart test, so on a restart it belongs to the baseline and
    // the measurement covers only the frames after it.
    ++renderContext.m_FrameCount;
    const OXContext* context = renderContext.GetOXContext();
    const bool playing = context && context->IsPlaying();
    if (renderContext.m_FrameRateWindow == ROXRenderContext::FrameRateUnstarted ||
        playing != renderContext.m_FrameRatePlaying) {
        renderContext.m_FrameRatePlaying = playing;
        renderContext.m_FrameRateWindow = ROXRenderContext::FrameRateFirstSecond;
        renderContext.m_FrameRateSeeded = false;
        renderContext.m_FramesBeforeMeasure = renderContext.m_FrameCount;
        renderContext.m_FrameRateProfiler.Reset();
        renderContext.m_FirstSecondProfiler.Reset();
        return;
    }
    const auto blend = [&renderContext](float measured) {
        // A new measurement carries nine tenths of the weight: 50 smoothed and 60 measured give 5
        // + 54 = 59. The first one after a restart is taken whole.
        renderContext.m_SmoothedFps =
            renderContext.m_FrameRateSeeded ? renderContext.m_SmoothedFps * 0.1f + measured * 0.9f : measured;
        renderContext.m_FrameRateSeeded = true;
        // Copied to the statistics at once. DrawScene resets those each time and fills the value
        // in again from m_SmoothedFps.
        renderContext.m_Stats.SmoothedFps = renderContext.m_SmoothedFps;
    };
    const float elapsed = renderContext.m_FrameRateProfiler.Current();
    // Times are in milliseconds. Short of a second, only the first window blends in single frames;
    // the later ones just go on counting.
    if (elapsed < 1000.0f) {
        if (renderContext.m_FrameRateWindow == ROXRenderContext::FrameRateFirstSecond) {
            const float frame = renderContext.m_FirstSecondProfiler.Current();
            renderContext.m_FirstSecondProfiler.Reset();
            // A reading of 0 would divide by zero, so that frame is left out. 20 ms gives 50
            // frames per second.
            if (frame > 0.0f)
                blend(1000.0f / frame);
        }
        return;
    }
    // Count 75, baseline 15 and 1200 ms elapsed give 60 * 1000 / 1200 = 50. The real elapsed time
    // is used because the window ends at the first frame past the second, not exactly on it.
    const int frames = renderContext.m_FrameCount - renderContext.m_FramesBeforeMeasure;
    blend(static_cast<float>(frames) * 1000.0f / elapsed);
    renderContext.m_FrameRateWindow = ROXRenderContext::FrameRateSeconds;
    // With the count and the baseline both at 0, the next frame counts as 1 and the following
    // window needs no offset.
    renderContext.m_FrameCount = 0;
    renderContext.m_FramesBeforeMeasure = 0;
    renderContext.m_FrameRateProfiler.Reset();
}

// Writes the colour, depth and stencil buffers to three files, chosen by the kinds 1, 2 and 4. The
// results are not looked at, so one buffer that cannot be read does not stop the others.
void DumpScreenOnKeys(ROXRenderContext& renderContext)
{
    if (!KeyHeld(DebugKey::Control) || !KeyHeld(DebugKey::Alt) || !KeyHeld(DebugKey::F10))
        return;
    NuRect whole(0.0f, 0.0f, static_cast<float>(renderContext.m_CurrentSettings.Width),
                 static_cast<float>(renderContext.m_CurrentSettings.Height));
    OXContext* context = renderContext.GetOXContext();
    renderContext.DumpToFile(ScreenDumpPath(context, "\\OXScreenShot_Color.bmp").c_str(), &whole, 1);
    renderContext.DumpToFile(ScreenDumpPath(context, "\\OXScreenShot_Depth.bmp").c_str(), &whole, 2);
    renderContext.DumpToFile(ScreenDumpPath(context, "\\OXScreenShot_Stencil.bmp").c_str(), &whole, 4);
    // Without this wait, each frame drawn while the keys are down would write the three files
    // again.
    WaitUntilReleased({DebugKey::F10, DebugKey::Control, DebugKey::Alt});
}

// Both sides of a comparison go through this, so a context with _32_RGB888 and a texture with
// _32_ARGB8888 count as equal and the texture is not rebuilt.
NU_PIXELFORMAT ComparablePixelFormat(NU_PIXELFORMAT format)
{
    // Alpha or not, the same texels come out of a copy.
    if (format == _32_RGB888)
        return _32_ARGB8888;
    if (format == _16_RGB555)
        return _16_ARGB1555;
    return format;
}

// Needs a render target, which BackToFront has tested. When the formats differ, the texture's
// video memory is made again in the context's format before the copy, and the wanted format has to
// be set before the memory is freed and recreated.
void CopyToRenderTarget(ROXRenderContext& renderContext)
{
    ROXTexture* target = renderContext.m_RenderTarget;
    if (ComparablePixelFormat(renderContext.GetPixelFormat()) != ComparablePixelFormat(target->GetVideoPixelFormat())) {
        target->SetDesiredVideoFormat(renderContext.GetPixelFormat());
        target->FreeVideoMemory();
        target->SystemToVideoMemory(&renderContext);
    }
    NuRect area(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    // A copy that fails drops the render target, so later frames go to the window again.
    if (!target->CopyContext(&renderContext, &area, &area, renderContext.m_RenderTargetCubeFace))
        renderContext.m_RenderTarget = nullptr;
}

// Text drawn over the frame's colour buffer as on the window's device
// context: the pixels under the rectangle are read back, the text drawn
// into them in black one pixel right and down and then in white, without
// a background, and the pixels written back before the frame is presented.
void DrawTextOverFrame(ROXRenderContext& renderContext, const XString& text, int left, int top, int width,
                       int height)
{
    if (text.Length() == 0)
        return;
    NuRect area(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + width),
                static_cast<float>(top + height));
    NuImageDescEx image;
    // This first read-back gives the size in bytes. The second one below fills the pixels, once
    // image.Image points to storage of that size.
    const int bytes = renderContext.DumpToMemory(&area, 1, &image);
    if (bytes <= 0)
        return;
    XArray<uint8_t> pixels;
    pixels.Resize(bytes);
    image.Image = pixels.Begin();
    if (renderContext.DumpToMemory(&area, 1, &image) <= 0)
        return;
    void* bitmap = NuCreateBitmap(image);
    void* font = NuCreateFont(DebugTextFace, -DebugTextHeight, 400, 0, 0);
    if (bitmap && font) {
        // The white text is drawn last, at (1, 1), and covers the black copy there. What remains
        // visible of the copy at (2, 2) is the dark edge that keeps the text readable on bright
        // ground.
        OXRECT shadow = {1, 1, image.Width, image.Height};
        OXRECT lower = {2, 2, image.Width, image.Height};
        OXRECT lit = {1, 1, image.Width, image.Height};
        NuDrawBitmapTextLines(bitmap, font, text.CStr(), &shadow, 0x000000);
        NuDrawBitmapTextLines(bitmap, font, text.CStr(), &lower, 0x000000);
        NuDrawBitmapTextLines(bitmap, font, text.CStr(), &lit, 0xFFFFFF);
        // The text is in the bitmap, not in the pixel array, so it is copied back first. If that
        // fails the frame stays without text.
        if (NuCopyBitmap(bitmap, image))
            renderContext.CopyToVideo(&area, 1, &image);
    }
    NuDeleteFont(font);
    NuDeleteBitmap(bitmap);
}

// The debug texts of the frame: the entities' lines, and the render states
// when their display is on; drawn when the frame is presented to the window.
void ShowDebugTexts(ROXRenderContext& renderContext, bool overTheFrame)
{
    // Bit 1 of the flags means that the debug mode is on, bit 2 that the render states are shown
    // too. Bit 2 has no effect without bit 1.
    if (!(renderContext.m_DebugModeFlags & 1))
        return;
    if (overTheFrame)
        DrawTextOverFrame(renderContext, renderContext.m_DebugText, 0, 0, DebugTextWidth, DebugTextBottom);
    if (!(renderContext.m_DebugModeFlags & 2))
        return;
    // The states text is refreshed even when nothing is drawn over the frame, so
    // m_RenderStatesText stays current for a frame that goes to a texture or is not presented.
    renderContext.DumpRenderStates();
    if (overTheFrame)
        DrawTextOverFrame(renderContext, renderContext.m_RenderStatesText, DebugTextWidth - 2, 0,
                          RenderStatesTextWidth, DebugTextBottom);
}

// While the mode is on, holds the engine's thread after each frame until a key says how to go on.
// While it is off, it only looks for the keys that switch it on.
void RunDebugRenderMode(ROXRenderContext& renderContext)
{
    if (renderContext.m_DebugModeFlags & 1) {
        renderContext.m_DebugText = DebugModeHeader;
        // Each frame waits for a key of the debug set. Where no key can
        // reach the process (no display) the wait could never end.
        while (NuKeyStatesReadable()) {
            // R toggles the render states display and lets one frame through, with the step count
            // as it was.
            if (KeyHeld(DebugKey::R)) {
                renderContext.m_DebugModeFlags ^= 2;
                break;
            }
            if (KeyHeld(DebugKey::Insert) || KeyHeld(DebugKey::Home) || KeyHeld(DebugKey::PageUp)) {
                // Insert steps by 1, Home by 5 and Page Up by 10. Of several keys held together,
                // the first in that order wins.
                renderContext.m_DebugStepCount = KeyHeld(DebugKey::Insert) ? 1 : KeyHeld(DebugKey::Home) ? 5 : 10;
                break;
            }
            if (DebugQuitKeysHeld()) {
                // Only bit 1 goes off. The render states choice in bit 2 is kept for the next time
                // the mode is entered.
                renderContext.m_DebugModeFlags &= ~1u;
                renderContext.m_DebugStepCount = 1;
                // Makes the next Render clear the colour buffer, whatever its options say.
                renderContext.m_ClearAfterDebugMode = true;
                break;
            }
            PollPause();
        }
        // One press must step only once, so the next frame starts with the keys up. F11 is not
        // waited for: with Ctrl and Alt released the quit combination is already broken.
        WaitUntilReleased({DebugKey::Insert, DebugKey::Home, DebugKey::PageUp, DebugKey::Control, DebugKey::Alt,
                           DebugKey::R});
        return;
    }
    if (DebugQuitKeysHeld()) {
        renderContext.m_DebugModeFlags |= 1;
        renderContext.m_DebugStepCount = 1;
        renderContext.m_DebugText = DebugModeHeader;
        WaitUntilReleased({DebugKey::Control, DebugKey::Alt});
    }
}

} // namespace


// Prepares the cameras, clears and draws, presents, then updates the frame rate and the profile
// time. An error in drawing returns at once, so such a frame is neither presented nor counted.
OXERROR ROXRenderContext::Render(uint32_t options)
{
    NuTimeProfiler stopwatch;
    if (!m_Valid)
        return OXERR_RENDERCONTEXTINACTIVE;
    if (!m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    // Clear, DrawScene and BackToFront resolve their options again, because each can also be
    // called on its own.
    options = ResolveRenderOptions(options);
    OXTimeManager* timeManager = m_Context ? m_Context->GetTimeManager() : nullptr;
    // A limit set to the screen's sync turns into a wait at presentation. The flag is added to
    // this frame's options only.
    if (timeManager && (timeManager->GetLimitOptions() & OX_FRAMERATE_SCREENSYNC))
        options |= ROX_RENDER_WAITVBL;

    // Works once: the flag set on leaving the debug mode is taken back as soon as it has been
    // used.
    if (m_ClearAfterDebugMode) {
        options |= ROX_RENDER_CLEARBACK;
        m_ClearAfterDebugMode = false;
    }
    PrepareCameras(options);
    FindStereoPlaneCamera(*this);

    const OXERROR drawn = (m_Driver && m_Driver->m_Stereo) ? RenderStereo(*this, options) : RenderMono(*this, options);
    if (drawn != OX_OK)
        return drawn;

    // Counted once presented: a frame's time runs from one present to the
    // next, as a caller timing Render sees it.
    const OXERROR presented = BackToFront(options);
    // A frame whose presentation failed is counted as well, since the error is looked at only
    // afterwards.
    UpdateFrameRate(*this);
    if (presented != OX_OK)
        return presented;

    // The view is recorded with its rectangle, the resolved options and the camera's ID, or 0
    // without a camera. An ID does not dangle if the camera is deleted later.
    if (options & ROX_RENDER_SUBVIEWRENDER) {
        ROXSubViewEntry entry;
        GetViewRect(&entry.Rect);
        entry.RenderFlags = options;
        ROXCamera* camera = GetAttachedCamera();
        entry.CameraId = camera ? camera->GetID() : 0;
        m_SubViews.PushBack(entry);
    }
    if (m_Context)
        m_Context->AddProfileTime(RenderProfileCategory, stopwatch.Current());
    return OX_OK;
}





// Clears the buffers named in the options, over the whole render area or, with
// ROX_RENDER_CLEARVIEWPORT, inside the current viewport only. A background texture is drawn in
// place of the colour clear.
OXERROR ROXRenderContext::Clear(uint32_t options, uint32_t stencil)
{
    if (!m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    options = ResolveRenderOptions(options);
    const uint32_t clearBits = ROX_RENDER_CLEARZ | ROX_RENDER_CLEARBACK | ROX_RENDER_CLEARSTENCIL;
    if (!(options & clearBits))
        return OX_OK;
    const bool onlyViewport = (options & ROX_RENDER_CLEARVIEWPORT) != 0;
    // The viewport is widened to the full render area for the clear, and m_Viewport is put back at
    // the end.
    if (!onlyViewport) {
        OXViewportData whole;
        whole.ViewX = 0;
        whole.ViewY = 0;
        whole.ViewWidth = m_CurrentSettings.Width;
        whole.ViewHeight = m_CurrentSettings.Height;
        whole.ViewZMin = 0.0f;
        whole.ViewZMax = 1.0f;
        m_RasterizerContext->SetViewport(&whole);
    }
    uint32_t remaining = options & clearBits;
    // The background material matters only when the colour is to be cleared. Without one the clear
    // colour stays 0.
    ROXMaterial* background = (remaining & ROX_RENDER_CLEARBACK) && m_SceneList ? m_SceneList->m_BackgroundMaterial
                                                                                : nullptr;
    uint32_t color = 0;
    if (background) {
        if (OXTexture* texture = background->GetTexture(0)) {
            DrawBackgroundTexture(*this, texture);
            // The texture has already covered the colour buffer, and a clear would wipe it out.
            // With CLEARBACK and CLEARZ requested only CLEARZ goes on; with CLEARBACK alone
            // nothing is left and the rasterizer's clear is skipped.
            remaining &= ~static_cast<uint32_t>(ROX_RENDER_CLEARBACK);
        }
        color = PackColor(background->GetDiffuse());
    }
    if (remaining) {
        if (remaining & ROX_RENDER_CLEARSTENCIL)
            m_UsedStencilBits = stencil;
        // Depth is cleared to 1.0, the far end of the 0 to 1 range set for the viewport above.
        m_RasterizerContext->Clear(remaining, color, 1.0f, stencil, 0, nullptr);
    }
    if (onlyViewport)
        return OX_OK;
    m_RasterizerContext->SetViewport(&m_Viewport);
    return OX_OK;
}

// Resets the statistics, lets the scene list draw between BeginScene and EndScene, and then
// collects the render state counters. The scene is closed even when drawing fails or there is no
// list.
OXERROR ROXRenderContext::DrawScene(uint32_t options)
{
    if (!m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    options = ResolveRenderOptions(options);
    // Leaves before the reset below, so the statistics of the last drawn scene remain.
    if (options & ROX_RENDER_DISABLE3D)
        return OX_OK;
    // In stereo this runs once for each eye, so after the frame the counts are those of the right
    // one. The smoothed rate is measured across frames and has to be carried over the reset.
    m_Stats = OXRenderStats();
    m_Stats.SmoothedFps = m_SmoothedFps;
    m_RasterizerContext->m_RedundantRenderStateChanges = 0;
    m_RasterizerContext->m_AppliedRenderStateChanges = 0;
    // The list keeps its storage from frame to frame: a frame of thousands
    // of entities in view would otherwise grow it anew, block by block.
    if (!(options & ROX_RENDER_SUBVIEWRENDER))
        m_PickList.Resize(0);

    m_RasterizerContext->BeginScene();
    const OXERROR result = m_SceneList ? m_SceneList->Draw(options) : OXERR_NOTINITIALIZED;
    m_RasterizerContext->EndScene();

    // Both counters were set to 0 before the scene, so they now hold this scene's changes alone.
    m_Stats.RenderStateCacheHit = m_RasterizerContext->m_RedundantRenderStateChanges;
    m_Stats.RenderStateCacheMiss = m_RasterizerContext->m_AppliedRenderStateChanges;
    return result;
}

// Presents to the window or completes the render target, then runs the debug mode. During a device
// change it returns OX_OK with nothing done.
OXERROR ROXRenderContext::BackToFront(uint32_t options)
{
    if (m_DeviceChange)
        return OX_OK;
    if (!m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    options = ResolveRenderOptions(options);

    const bool debugMode = m_RenderManager && m_RenderManager->GetRenderOption(ROX_OPTION_ENABLEDEBUGMODE);
    if ((options & ROX_RENDER_BUFFERSWAPPING) || m_RenderTarget) {
        // The dump reads the buffers before they are presented and before debug text is drawn, so
        // the saved image is the plain frame.
        if (m_RenderManager && m_RenderManager->GetRenderOption(ROX_OPTION_ENABLESCREENDUMP))
            DumpScreenOnKeys(*this);
        // Drawn into the frame before it is presented, where the system drew
        // them on the window after.
        if (debugMode)
            ShowDebugTexts(*this, !m_RenderTarget);
        // A target the rasterizer drew into holds the image already.
        if (!m_RenderTarget)
            m_RasterizerContext->BackToFront((options & ROX_RENDER_WAITVBL) ? 1 : 0);
        else if (m_RenderTargetByCopy)
            CopyToRenderTarget(*this);
    }
    if (debugMode) {
        // The frame was not presented, so no text is drawn; this call only refreshes the render
        // states text.
        if (!(options & ROX_RENDER_BUFFERSWAPPING) && !m_RenderTarget)
            ShowDebugTexts(*this, false);
        RunDebugRenderMode(*this);
    }
    return OX_OK;
}




// Rebuilds m_RenderStatesText from the current states. Settings that belong to a feature, such as
// the stencil operations, are listed only while that feature's own state is on.
void ROXRenderContext::DumpRenderStates()
{
    // The tables are indexed by the state's value. Apart from the fog modes, which begin with None
    // at 0, entry 0 is an empty line that keeps the names in step with values starting at 1.
    static constexpr const char* comparisons[] = {"\n",       "Never\n",    "Less\n",         "Equal\n", "LessEqual\n",
                                                  "Greater\n", "NotEqual\n", "GreaterEqual\n", "Always\n"};
    static constexpr const char* blends[] = {"\n",           "Zero\n",          "One\n",          "SrcColor\n",
                                             "InvSrcColor\n", "SrcAlpha\n",      "InvSrcAlpha\n",  "DestAlpha\n",
                                             "InvDestAlpha\n", "DestColor\n",    "InvDestColor\n", "SrcAlphaSat\n",
                                             "BothSrcAlpha\n", "BothInvSrcAlpha\n"};
    static constexpr const char* stencilOperations[] = {"\n",        "Keep\n",   "Zero\n", "Replace\n", "IncrSat\n",
                                                        "DecrSat\n", "Invert\n", "Incr\n", "Decr\n"};
    static constexpr const char* fillModes[] = {"\n", "Point\n", "Wireframe\n", "Solid\n"};
    static constexpr const char* shadeModes[] = {"\n", "Flat\n", "Gouraud\n", "Phong\n"};
    static constexpr const char* cullModes[] = {"\n", "None\n", "CW\n", "CCW\n"};
    static constexpr const char* fogModes[] = {"None\n", "Exp\n", "Exp2\n", "Linear\n"};

    XString& text = m_RenderStatesText;
    text = "Render States\n\n";
    // Without a rasterizer context the text ends after its heading.
    if (!m_RasterizerContext)
        return;
    auto state = [this](int index) { return GetState(index); };
    text << "Clipping : " << OnOff(state(136));
    text << "Lighting : " << OnOff(state(137));
    text << "Antialias : " << OnOff(state(2));
    text << "Perspective Tex : " << OnOff(state(4));
    AppendNamed(text, "Fill Mode : ", state(8), fillModes);
    AppendNamed(text, "Shade Mode : ", state(9), shadeModes);
    AppendNamed(text, "Cull Mode : ", state(22), cullModes);
    if (state(7)) {
        text << "ZWrite : " << OnOff(state(14));
        AppendNamed(text, "Z Cmp Function : ", state(23), comparisons);
        AppendNumber(text, "Zbias : ", state(47));
    }
    if (state(15)) {
        AppendNamed(text, "Alpha Cmp Func : ", state(25), comparisons);
        AppendNumber(text, "Alpha Ref Value : ", state(24));
    }
    text << "Dithering : " << OnOff(state(26));
    if (state(27)) {
        AppendNamed(text, "Alpha Blending : ", state(19), blends);
        // Source and destination blend come out on two lines, because each name ends its own:
        // "Alpha Blending : SrcAlpha", then "->InvSrcAlpha".
        AppendNamed(text, "->", state(20), blends);
    }
    if (state(28))
        AppendNamed(text, "Fog : ", state(35), fogModes);
    if (state(29))
        text << "Specular : " << (state(142) ? "Local Viewer\n" : "Infinite\n");
    text << "Edge Antialias : " << OnOff(state(40));
    if (state(52)) {
        AppendNamed(text, "Stencil Fail : ", state(53), stencilOperations);
        AppendNamed(text, "Stencil Zfail : ", state(54), stencilOperations);
        AppendNamed(text, "Stencil Pass : ", state(55), stencilOperations);
        AppendNamed(text, "Stencil Cmp Func : ", state(56), comparisons);
        AppendNumber(text, "Stencil Ref Value : ", state(57));
        AppendNumber(text, "Stencil Mask : ", state(58));
        AppendNumber(text, "Stencil Write Mask : ", state(59));
    }
    text << "Normal Normalize : " << OnOff(state(143));
    AppendNumber(text, "Clip Planes Enable : ", state(152));
    text << "Inverse Winding : " << OnOff(state(254));
    text << "Texture Target : " << OnOff(state(253));
}

// Statistics and read-back

void ROXRenderContext::GetStats(OXRenderStats* stats)
{
    // Hands out a copy. Besides the last scene's counts it holds what DrawPrimitive has added
    // since.
    if (stats)
        *stats = m_Stats;
}

void ROXRenderContext::GetBoundingBox(NuBbox* box)
{
    if (!box)
        return;
    // The box starts inside out, so the first merge sets both corners. If no entity is merged it
    // stays that way, with Max below Min, which is how a caller can tell an empty scene.
    box->Max = NuVector(-1e30f, -1e30f, -1e30f);
    box->Min = NuVector(1e30f, 1e30f, 1e30f);
    if (!m_RenderManager)
        return;
    OXSceneCullNode* root = m_RenderManager->GetSceneGraphRoot();
    // Only the root's direct children are visited, as each one's hierarchical box is merged whole.
    // A child without an entity, or whose entity is not in this context, is left out together with
    // its box.
    for (int i = 0; i < root->GetChildrenCount(); ++i) {
        OXSceneCullNode* child = root->GetChild(i);
        ROX3dEntity* entity = child ? child->GetEntity() : nullptr;
        if (!entity || !entity->IsInRenderContext(this))
            continue;
        box->Merge(child->GetHierarchicalBox());
    }
}

// Returns 0 on success, -1 when there is no name or the buffer cannot be read, and -21 when the
// bitmap cannot be saved. The buffer is read twice, first for its size and then for the pixels.
int ROXRenderContext::DumpToFile(const char* fileName, NuRect* rect, int bufferKind)
{
    if (!fileName)
        return -1;
    NuImageDescEx image;
    const int byteCount = DumpToMemory(rect, bufferKind, &image);
    if (byteCount <= 0)
        return -1;
    XArray<uint8_t> pixels;
    pixels.Resize(byteCount);
    image.Image = pixels.Begin();
    if (DumpToMemory(rect, bufferKind, &image) <= 0)
        return -1;
    return OXSaveBitmap(fileName, image) ? 0 : -21;
}

// Immediate drawing

int ROXRenderContext::DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
                                    OXDrawPrimitiveData* data)
{
    if (!data || data->VertexCount < 1 || !m_RasterizerContext)
        return 0;
    const int vertexCount = data->VertexCount;
    // Lighting needs normals: with the flag but no normal pointer the vertices are drawn unlit,
    // with their own colours.
    const bool lit = (data->Flags & OX_DP_LIGHT) && data->NormalPtr;
    // For unlit vertices a colour pointer is enough to switch the colour on. This changes the
    // flags in the caller's own structure.
    if (!lit) {
        if (data->SpecularColorPtr)
            data->Flags |= OX_DP_SPECULAR;
        if (data->ColorPtr)
            data->Flags |= OX_DP_COLOR;
    }
    m_RasterizerContext->SetRenderState(NU_RS_LIGHTING, lit ? 1 : 0);

    // With indices the primitives are counted from the indices, without them from the vertices. 12
    // elements make 4 triangles in a list and 10 in a strip or fan.
    const int elementCount = indices ? indexCount : vertexCount;
    switch (type) {
    case NU_POINTLIST:
        m_Stats.NbPointsDrawn += vertexCount;
        break;
    case NU_LINELIST:
        m_Stats.NbLinesDrawn += elementCount / 2;
        break;
    case NU_LINESTRIP:
        m_Stats.NbLinesDrawn += elementCount - 1;
        break;
    case NU_TRIANGLELIST:
        m_Stats.NbTrianglesDrawn += elementCount / 3;
        break;
    case NU_TRIANGLESTRIP:
    case NU_TRIANGLEFAN:
        m_Stats.NbTrianglesDrawn += elementCount - 2;
        break;
    default:
        break;
    }
    m_Stats.NbVerticesProcessed += vertexCount;

    if ((data->Flags & OX_DP_VBUFFER) && m_CurrentVertexBuffer) {
        // A buffer has to be unlocked before it is drawn from. The loop undoes each lock that
        // LockCurrentVB counted, so the caller does not have to release it first.
        while (m_VertexBufferLockCount > 0) {
            m_RasterizerContext->UnlockVertexBuffer(m_CurrentVertexBuffer);
            --m_VertexBufferLockCount;
        }
        return m_RasterizerContext->DrawPrimitiveVB(type, m_CurrentVertexBuffer, m_StartVertex, vertexCount, indices,
                                                    elementCount);
    }
    return m_RasterizerContext->DrawPrimitive(type, indices, elementCount, data);
}

// Returns a structure whose pointers the caller fills and passes to DrawPrimitive. The vertices
// lie in the rasterizer's dynamic vertex buffer when it is requested and available, otherwise in
// memory the context keeps. The structure is shared, so the next call here or to LockCurrentVB
// overwrites it.
OXDrawPrimitiveData* ROXRenderContext::GetDrawPrimitiveStructure(uint32_t flags, int vertexCount)
{
    if (vertexCount < 0)
        vertexCount = 0;
    if ((flags & OX_DP_VBUFFER) && m_RasterizerContext && m_Driver &&
        (m_Driver->m_RasterizerCaps & OX_RASTERIZER_VERTEXBUFFERS)) {
        uint32_t vertexSize = 0;
        const NU_VERTEX_FORMAT format = GetVertexFormatFromFlags(flags, vertexSize);
        const int buffer = m_RasterizerContext->GetDynamicVertexBuffer(format, static_cast<uint32_t>(vertexCount),
                                                                       vertexSize, flags & OX_DP_DOCLIP);
        if (buffer && m_RasterizerContext->GetVertexBufferData(buffer)) {
            m_CurrentVertexBuffer = buffer;
            // No position is known yet; LockCurrentVB sets the start vertex.
            m_StartVertex = -1;
            m_VertexBufferLockFlags = flags;
            return LockCurrentVB(vertexCount);
        }
    }
    // The vertex buffer state is reset so that the next DrawPrimitive takes its vertices from
    // memory and not from a buffer chosen earlier.
    m_CurrentVertexBuffer = 0;
    m_StartVertex = -1;
    m_VertexBufferLockFlags = 0;
    m_VertexBufferLockCount = 0;

    if (!m_DrawPrimitiveBuffers)
        m_DrawPrimitiveBuffers = new ROXDrawPrimitiveBuffers;
    ROXDrawPrimitiveBuffers& buffers = *m_DrawPrimitiveBuffers;
    // The arrays only grow. With room for 100, a request for 60 reuses them, while 150 frees them
    // all and allocates anew, which ends the life of pointers handed out before.
    if (vertexCount > buffers.VertexCapacity || !buffers.Positions) {
        buffers.FreeVertices();
        const size_t count = static_cast<size_t>(vertexCount > 0 ? vertexCount : 1);
        // Per vertex: four floats of position, three of normal, a packed 32-bit colour twice, and
        // two floats for each texture set. 100 vertices take 1600 bytes of positions.
        buffers.Positions = NuNewAligned(count * 16, 16);
        buffers.Normals = NuNewAligned(count * 12, 16);
        buffers.Diffuse = NuNewAligned(count * 4, 16);
        buffers.Specular = NuNewAligned(count * 4, 16);
        for (void*& set : buffers.TextureCoordinates)
            set = NuNewAligned(count * 8, 16);
        buffers.VertexCapacity = static_cast<int32_t>(count);
    }
    OXDrawPrimitiveData& data = buffers.Data;
    data = OXDrawPrimitiveData();
    data.VertexCount = vertexCount;
    // Without the vertex buffer flag DrawPrimitive goes straight to the memory path.
    data.Flags = flags & ~static_cast<uint32_t>(OX_DP_VBUFFER);
    data.PositionPtr = buffers.Positions;
    data.PositionStride = 16;
    data.NormalPtr = buffers.Normals;
    data.NormalStride = 12;
    // The colour pointers stay null unless requested, because DrawPrimitive takes a non-null one
    // as a wish to use it and would draw with unfilled memory.
    data.ColorPtr = (flags & OX_DP_COLOR) ? buffers.Diffuse : nullptr;
    data.ColorStride = 4;
    data.SpecularColorPtr = (flags & OX_DP_SPECULAR) ? buffers.Specular : nullptr;
    data.SpecularColorStride = 4;
    data.TexCoordPtr = buffers.TextureCoordinates[0];
    data.TexCoordStride = 8;
    for (int set = 0; set < OXDrawPrimitiveData::ExtraTextureSets; ++set) {
        // Array 0 belongs to TexCoordPtr, so the extra set 0 uses array 1 and so on.
        data.TexCoordPtrs[set] = buffers.TextureCoordinates[set + 1];
        data.TexCoordStrides[set] = 8;
    }
    return &data;
}

uint16_t* ROXRenderContext::GetDrawPrimitiveIndices(int count)
{
    if (!m_DrawPrimitiveBuffers)
        m_DrawPrimitiveBuffers = new ROXDrawPrimitiveBuffers;
    ROXDrawPrimitiveBuffers& buffers = *m_DrawPrimitiveBuffers;
    if (buffers.Indices && count <= buffers.IndexCapacity)
        return buffers.Indices;
    // The old indices are not carried over, and a pointer from an earlier call is no longer valid
    // once a larger count is requested.
    buffers.FreeIndices();
    const int capacity = count > 0 ? count : 1;
    buffers.Indices = static_cast<uint16_t*>(NuNewAligned(static_cast<size_t>(capacity) * sizeof(uint16_t), 16));
    buffers.IndexCapacity = capacity;
    return buffers.Indices;
}

// Reserves room for the vertices in the current vertex buffer and points the shared structure at
// it. They are appended while they fit; otherwise writing starts again at vertex 0.
OXDrawPrimitiveData* ROXRenderContext::LockCurrentVB(int vertexCount)
{
    // The lock flags are 0 when GetDrawPrimitiveStructure chose plain memory, and then there is no
    // buffer to lock.
    if (!m_RasterizerContext || !m_VertexBufferLockFlags || vertexCount < 0)
        return nullptr;
    OXVertexBufferDesc* desc = m_RasterizerContext->GetVertexBufferData(m_CurrentVertexBuffer);
    if (!desc)
        return nullptr;
    uint32_t rasterizerLockFlags = 1;
    // With a maximum of 1000 and 900 in use, 50 more start at 900 and leave 950 in use, and 100
    // more still fit exactly. 200 would reach 1100, so they start at 0 and 200 are in use.
    if (desc->CurrentVCount + static_cast<uint32_t>(vertexCount) > desc->MaxVertexCount) {
        m_StartVertex = 0;
        desc->CurrentVCount = static_cast<uint32_t>(vertexCount);
        rasterizerLockFlags = 2;
    } else {
        m_StartVertex = static_cast<int32_t>(desc->CurrentVCount);
        desc->CurrentVCount += static_cast<uint32_t>(vertexCount);
    }
    void* memory =
        m_RasterizerContext->LockVertexBuffer(m_CurrentVertexBuffer, m_StartVertex, vertexCount, rasterizerLockFlags);
    if (!memory)
        return nullptr;
    if (!m_DrawPrimitiveBuffers)
        m_DrawPrimitiveBuffers = new ROXDrawPrimitiveBuffers;
    OXDrawPrimitiveData& data = m_DrawPrimitiveBuffers->Data;
    // Emptied first, so that pointers into the plain memory arrays do not survive for parts this
    // vertex format does not have.
    data = OXDrawPrimitiveData();
    SetDrawPrimitivePointers(memory, *desc, data);
    data.VertexCount = vertexCount;
    data.Flags = m_VertexBufferLockFlags;
    // Counted only once the lock has succeeded. DrawPrimitive or ReleaseCurrentVB takes the count
    // down again.
    ++m_VertexBufferLockCount;
    return &data;
}

// Gives up a lock without drawing. The count is lowered here too, so that a later DrawPrimitive
// does not unlock the same lock again.
int ROXRenderContext::ReleaseCurrentVB()
{
    if (m_VertexBufferLockCount > 0)
        --m_VertexBufferLockCount;
    if (m_RasterizerContext && m_CurrentVertexBuffer)
        m_RasterizerContext->UnlockVertexBuffer(m_CurrentVertexBuffer);
    return 1;
}

// Projects one point and writes three floats to screen. The point is in the reference entity's
// space, or in that of the world matrix set at the moment when there is none.
void ROXRenderContext::Transform(float* screen, NuVector* point, OX3dEntity* referenceInterface)
{
    auto* reference = dynamic_cast<ROX3dEntity*>(referenceInterface);
    if (!m_RasterizerContext || !screen || !point)
        return;
    // The matrix is not put back afterwards, so the reference's world matrix stays set in the
    // rasterizer.
    if (reference)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_WORLD, reference->GetWorldMatrix());
    // The fourth component is 1, so the translation in the matrices applies to the point.
    float input[4] = {point->x, point->y, point->z, 1.0f};
    float output[4] = {};
    float projected[4] = {};
    OXTransformVertexData data;
    data.InVertices = input;
    data.InStride = 16;
    data.OutVertices = output;
    data.OutStride = 16;
    data.ScreenVertices = projected;
    data.ScreenStride = 16;
    m_RasterizerContext->TransformVertices(1, &data);
    screen[0] = projected[0];
    screen[1] = projected[1];
    screen[2] = projected[2];
}

// The same for many vertices, with the arrays and strides supplied by the caller. Here too the
// reference's world matrix stays set after the call.
void ROXRenderContext::TransformVertices(int vertexCount, OXTransformVertexData* data, OX3dEntity* referenceInterface)
{
    auto* reference = dynamic_cast<ROX3dEntity*>(referenceInterface);
    if (!data || !m_RasterizerContext)
        return;
    if (reference)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_WORLD, reference->GetWorldMatrix());
    m_RasterizerContext->TransformVertices(vertexCount, data);
}
