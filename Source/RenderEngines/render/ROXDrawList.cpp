// The draw pass of a render context: the fixed order of a frame, the render
// states the render options impose, the view frustum, the 3D-sprite batches
// and the transparent pass with its depth sort.
#include "ROXDrawList.h"

#include "NuGeometry.h"
#include "NuMatrix.h"
#include "NuStridedCopy.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXLight.h"
#include "ROXMaterial.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"
#include "ROXSprite3D.h"

#include <cmath>
#include <cstring>

namespace {

// Four tests share this value: the squared length worth normalising, the floor under a divisor,
// the thickness below which a box is flat, and the depth difference that still orders two
// entities. Changing it moves all four.
constexpr float Epsilon = 1.1920929e-7f; // 2^-23
// Draw picks one of these two values for the whole call and hands it down to RenderHierarchy and
// RenderTransparents. They share no bit, so a sub-view draw can be told from a full one.
constexpr uint32_t SubViewEntityFlags = 0x100;
constexpr uint32_t FullEntityFlags = 0xFF;

// Raster capability bits of a driver that can apply table fog.
constexpr uint32_t FogTableCaps = 0x100 | 0x10000;

// Vectors are rows here: rows 0 to 2 of a world matrix are the entity's axes and row 3 is its
// position. The fourth column is dropped.
NuVector Row(const NuMatrix& matrix, int row)
{
    return NuVector(matrix.Data[row][0], matrix.Data[row][1], matrix.Data[row][2]);
}

// Reciprocal square root with one Newton step; vectors too short are left as they are.
NuVector NormalizeFast(NuVector vector)
{
    float squared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    // The limit applies to the squared length, so a vector shorter than about 0.000345 comes back
    // unscaled and a zero vector never reaches the division.
    if (squared <= Epsilon)
        return vector;
    float inverse = 1.0f / std::sqrt(squared);
    // For an exact inverse the factor is 1.5 - 0.5 = 1, so this step only corrects rounding.
    inverse = inverse * (1.5f - 0.5f * squared * inverse * inverse);
    return NuVector(vector.x * inverse, vector.y * inverse, vector.z * inverse);
}

float Dot(const NuVector& a, const NuVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void NoVertexShader(OXRasterizerContext* rasterizerContext) { rasterizerContext->SetVertexShader(0); }

// Runs the post callbacks of one list with (render context, argument).
void RunPostCallbacks(ROXRenderContext* renderContext, OXRenderCallbackList& list)
{
    for (int i = 0; i < list.m_PostCallbacks.Size(); ++i) {
        // Copied, not referenced: the callback may change the list, and a reference into the array
        // could then dangle.
        const OXRenderCallbackEntry entry = list.m_PostCallbacks[i];
        // Reset before each callback, as the one before it may have set a shader of its own.
        NoVertexShader(renderContext->m_RasterizerContext);
        reinterpret_cast<OXRenderContextCallback>(entry.Function)(renderContext, entry.Argument);
    }
}

void DrawTwoDRoot(ROXRenderContext* renderContext, ROX2dEntity* root)
{
    // A root without children costs neither a viewport change nor sprite time.
    if (!root || root->GetChildrenCount() == 0)
        return;
    NuTimeProfiler stopwatch;
    OXRasterizerContext* rasterizerContext = renderContext->m_RasterizerContext;
    // Sprites use the whole window even when the 3D viewport is only part of it. With an 800x600
    // context and a 400x300 viewport at 100,50, the rectangle becomes 0,0,800,600 and the other
    // viewport fields keep their values.
    const OXViewportData saved = renderContext->m_Viewport;
    OXViewportData whole = saved;
    whole.ViewX = 0;
    whole.ViewY = 0;
    whole.ViewWidth = renderContext->m_CurrentSettings.Width;
    whole.ViewHeight = renderContext->m_CurrentSettings.Height;
    rasterizerContext->SetViewport(&whole);
    // The root is hidden: it draws its children, clipped to its window-sized rectangle.
    root->Render(renderContext);
    // The device gets back the viewport found on entry, so a 3D pass after the background sprites
    // draws in its own rectangle.
    OXViewportData restored = saved;
    rasterizerContext->SetViewport(&restored);
    // Added, not assigned, because the background and the foreground root can both be drawn in one
    // frame. Draw later takes the sprite callbacks' share out of the sum.
    renderContext->m_Stats.SpriteTime += stopwatch.Current();
}

// Places the frustum at the viewpoint and sizes it on the near plane. m_Fov is the horizontal
// angle in radians and the height follows from the viewport's shape: a 90 degree angle, a near
// plane of 1 and an 800x600 viewport give half extents of 1 and 0.75.
void BuildViewFrustum(ROXRenderContext* renderContext, ROX3dEntity* viewpoint)
{
    const NuMatrix& world = viewpoint->GetWorldMatrix();
    const float rightBound = std::tan(renderContext->m_Fov * 0.5f) * renderContext->m_NearPlane;
    const int width = renderContext->m_Viewport.ViewWidth;
    // A viewport of zero width gets a square frustum instead of a division by zero.
    const float upBound = width ? rightBound * static_cast<float>(renderContext->m_Viewport.ViewHeight) /
                                      static_cast<float>(width)
                                : rightBound;
    NuFrustum& frustum = renderContext->m_ViewFrustum;
    frustum.Origin = Row(world, 3);
    frustum.Right = Row(world, 0);
    frustum.Up = Row(world, 1);
    frustum.Dir = Row(world, 2);
    frustum.HalfWidth = rightBound;
    frustum.HalfHeight = upBound;
    frustum.Near = renderContext->m_NearPlane;
    frustum.Far = renderContext->m_FarPlane;
    // Comes last, so that whatever it works out rests on this draw's values in every field.
    frustum.Update();
}

void SetUpLights(OXSceneRenderList& list, OXRasterizerContext* rasterizerContext)
{
    // Switches off the slots the previous draw filled, going by the count it left in
    // m_LightsSetCount. Without this a scene that went from five lights to three would keep slots
    // 3 and 4 lit, so the count must be stored again after loading.
    for (int index = 0; index < list.m_LightsSetCount; ++index)
        rasterizerContext->EnableLight(static_cast<uint32_t>(index), 0);
    // Each light that loads itself takes the next slot.
    int loaded = 0;
    // Setup's result is added to the slot index, so a light that returns 0 leaves its slot to the
    // next one. Objects that are not lights are passed over.
    for (OXObject* object : list.m_Lights)
        if (ROXLight* light = ROXLight::Cast(object))
            loaded += light->Setup(rasterizerContext, loaded);
    list.m_LightsSetCount = loaded;
}

void RunPreRenderCallbacks(ROXRenderContext* renderContext)
{
    // List 0 brackets the 3D scene: its pre callbacks run here, before the traversal, and its post
    // callbacks after the transparent pass. The post callbacks of list 1 run between the opaque
    // and the transparent pass, those of list 2 after the foreground sprites.
    OXRenderCallbackList& list = renderContext->m_CallbackLists[0];
    if (list.m_PreCallbacks.Size() == 0)
        return;
    NuTimeProfiler stopwatch;
    // Cleared once for the whole list, whereas RunPostCallbacks clears it ahead of each entry.
    NoVertexShader(renderContext->m_RasterizerContext);
    for (int i = 0; i < list.m_PreCallbacks.Size(); ++i) {
        const OXRenderCallbackEntry entry = list.m_PreCallbacks[i];
        reinterpret_cast<OXRenderContextCallback>(entry.Function)(renderContext, entry.Argument);
    }
    renderContext->m_Stats.DevicePreCallbacks += stopwatch.Current();
}

// Stereo-plane camera: the viewpoint looks through the camera's rectangle with an off-axis frustum.
void ApplyStereoPlaneProjection(ROXRenderContext* renderContext, ROX3dEntity* viewpoint, ROXCamera* camera)
{
    // Only rows 0 to 2 are taken from the camera. Row 3 stays the viewpoint's own, so the eye
    // keeps its place and just its orientation follows the camera's rectangle.
    NuMatrix world = viewpoint->GetWorldMatrix();
    const NuMatrix& cameraWorld = camera->GetWorldMatrix();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            world.Data[row][column] = cameraWorld.Data[row][column];
    viewpoint->SetWorldMatrix(world);

    NuMatrix inverse;
    Nu3DInverseMatrix(inverse, cameraWorld);
    const NuVector position = Row(world, 3);
    // The eye in the camera's own space: the position as a row vector times the inverse matrix,
    // with row 3 adding the translation.
    const float ex = position.x * inverse.Data[0][0] + position.y * inverse.Data[1][0] +
                     position.z * inverse.Data[2][0] + inverse.Data[3][0];
    const float ey = position.x * inverse.Data[0][1] + position.y * inverse.Data[1][1] +
                     position.z * inverse.Data[2][1] + inverse.Data[3][1];
    const float ez = position.x * inverse.Data[0][2] + position.y * inverse.Data[1][2] +
                     position.z * inverse.Data[2][2] + inverse.Data[3][2];
    const NuBbox& box = camera->GetBoundingBox(1);
    const float nearPlane = renderContext->m_NearPlane;
    const float farPlane = renderContext->m_FarPlane;
    // Similar triangles carry the rectangle from its distance |ez| to the near plane. With x from
    // -2 to 2, ex = 1, ez = -4 and a near plane of 1, the scale is 0.25, r = 0.25 and l = -0.75.
    // The floor keeps an eye lying in the rectangle's plane from dividing by zero.
    const float scale = nearPlane / std::fmax(std::fabs(ez), Epsilon);
    const float r = (box.Max.x - ex) * scale;
    const float l = (box.Min.x - ex) * scale;
    const float t = (box.Max.y - ey) * scale;
    const float b = (box.Min.y - ey) * scale;
    NuMatrix& projection = renderContext->m_ProjectionMatrix;
    projection.Clear();
    // A rectangle without width or height keeps the zeros from Clear instead of dividing by zero.
    // With r = 0.25, l = -0.75 and a near plane of 1, the x scale is 2 and the x shift in row 2 is
    // 0.5.
    if (r != l)
        projection.Data[0][0] = 2.0f * nearPlane / (r - l);
    if (t != b)
        projection.Data[1][1] = 2.0f * nearPlane / (t - b);
    if (r != l)
        projection.Data[2][0] = -(l + r) / (r - l);
    if (t != b)
        projection.Data[2][1] = -(b + t) / (t - b);
    // Depth runs from 0 at the near plane to 1 at the far plane. With planes at 1 and 101 this
    // entry is 1.01 and the one in row 3 is -1.01, so z = 1 gives 0 and z = 101 gives 101 / 101 =
    // 1 after the division by z that Data[2][3] brings in.
    if (farPlane != nearPlane)
        projection.Data[2][2] = farPlane / (farPlane - nearPlane);
    projection.Data[2][3] = 1.0f;
    projection.Data[3][2] = -projection.Data[2][2] * nearPlane;
    OXRasterizerContext* rasterizerContext = renderContext->m_RasterizerContext;
    // DrawThreeDScene does not call UpdateProjection for a stereo camera, so both the projection
    // and the viewport have to reach the device here.
    rasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
    rasterizerContext->SetViewport(&renderContext->m_Viewport);
}

// Draws the 3D part of a frame in an order that matters. The stereo step rewrites the viewpoint's
// matrix, so it precedes the frustum and the view matrix that read it. Transforms and lights are
// set before any callback or manager runs, and the opaque objects with their sprites go out before
// the transparent ones.
void DrawThreeDScene(OXSceneRenderList& list, ROXRenderContext* renderContext, ROX3dEntity* viewpoint,
                     uint32_t entityFlags)
{
    OXRasterizerContext* rasterizerContext = renderContext->m_RasterizerContext;
    ROXCamera* stereoCamera = renderContext->m_StereoPlaneCamera;
    if (stereoCamera)
        ApplyStereoPlaneProjection(renderContext, viewpoint, stereoCamera);

    BuildViewFrustum(renderContext, viewpoint);

    NuMatrix identity;
    identity.SetIdentity();
    rasterizerContext->SetTransformMatrix(OX_MATRIX_WORLD, identity);
    NuMatrix view;
    Nu3DInverseMatrix(view, viewpoint->GetWorldMatrix());
    rasterizerContext->SetTransformMatrix(OX_MATRIX_VIEW, view);

    SetUpLights(list, rasterizerContext);
    rasterizerContext->SetRenderState(NU_RS_AMBIENT, list.m_AmbientLightColor);
    // With a stereo camera the off-axis matrix set above has to stay in place.
    if (!stereoCamera)
        renderContext->UpdateProjection(0);

    RunPreRenderCallbacks(renderContext);
    // Cleared again, as a callback may have bound a shader and the managers run next.
    NoVertexShader(rasterizerContext);
    if (list.m_Context)
        list.m_Context->ExecuteManagersOnPreRender(renderContext);

    NuTimeProfiler sceneStopwatch;
    // Starts from zero because Draw subtracts it from this draw's ObjectsRenderTime.
    renderContext->m_Stats.SceneTraversalTime = 0.0f;
    ROXRenderManager* renderManager = renderContext->m_RenderManager;
    // Without a render manager there is no root: nothing is traversed, but the callbacks, the
    // managers and the sprite batches still get their turn.
    OXSceneCullNode* root = renderManager ? renderManager->GetSceneGraphRoot() : nullptr;
    if (root)
        root->RenderHierarchy(renderContext, entityFlags);
    // Sends out what AddSprite3DBatch gathered during the traversal, ahead of the list 1 callbacks
    // and the transparent objects.
    renderContext->DrawSprite3DBatches();

    NuTimeProfiler callbackStopwatch;
    RunPostCallbacks(renderContext, renderContext->m_CallbackLists[1]);
    renderContext->m_Stats.DevicePostCallbacks += callbackStopwatch.Current();

    // While this is set, AddSprite3DBatch draws the pending sprites before it queues another
    // material, and FlushSprite3DBatches has an effect. It must return to 0 before the next opaque
    // traversal, which would otherwise lose its batching by material.
    renderContext->m_InTransparentPass = 1;
    if (root)
        root->RenderTransparents(renderContext, entityFlags);
    // A queued sprite waits for the next one or for a flush to push it out, so the last of the
    // pass may still be pending.
    renderContext->DrawSprite3DBatches();
    renderContext->m_InTransparentPass = 0;
    // Spans both passes and the list 1 callbacks between them.
    renderContext->m_Stats.ObjectsRenderTime = sceneStopwatch.Current();

    // Without the reset the transparent pass would be counted as callback time, and the list 1
    // callbacks twice.
    callbackStopwatch.Reset();
    RunPostCallbacks(renderContext, renderContext->m_CallbackLists[0]);
    renderContext->m_Stats.DevicePostCallbacks += callbackStopwatch.Current();
    if (list.m_Context)
        list.m_Context->ExecuteManagersOnPostRender(renderContext);
}

// The boxes' outcodes: which faces of box the point lies beyond.
uint32_t OutCode(const NuBbox& box, const NuVector& point)
{
    // Two bits per axis: the lower for a point below the minimum, the upper for one above the
    // maximum. A point under Min.x and over Max.z gives 1 | 32 = 33, and 0 means inside or on a
    // face.
    uint32_t code = 0;
    // Indexing from x has to arrive at y and z, so this function and the two after it depend on
    // NuVector holding its three floats in a row.
    const float* p = &point.x;
    const float* minimum = &box.Min.x;
    const float* maximum = &box.Max.x;
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < minimum[axis])
            code |= 1u << (axis * 2);
        if (p[axis] > maximum[axis])
            code |= 2u << (axis * 2);
    }
    return code;
}

// One axis with a gap is enough. The comparisons are strict, so boxes that merely touch, one
// ending at 2 where the other begins, are not separated.
bool Separated(const NuBbox& a, const NuBbox& b)
{
    const float* aMin = &a.Min.x;
    const float* aMax = &a.Max.x;
    const float* bMin = &b.Min.x;
    const float* bMax = &b.Max.x;
    for (int axis = 0; axis < 3; ++axis)
        if (bMax[axis] < aMin[axis] || aMax[axis] < bMin[axis])
            return true;
    return false;
}

// Whether inner lies inside outer on every axis.
bool Inside(const NuBbox& inner, const NuBbox& outer)
{
    const float* iMin = &inner.Min.x;
    const float* iMax = &inner.Max.x;
    const float* oMin = &outer.Min.x;
    const float* oMax = &outer.Max.x;
    // Equal faces count as inside, so two identical boxes lie inside each other and the order of
    // the tests in CompareBoxOrder decides between them.
    for (int axis = 0; axis < 3; ++axis)
        if (oMin[axis] > iMin[axis] || iMax[axis] > oMax[axis])
            return false;
    return true;
}

// Whether b is to be drawn before a (the pair a, b is exchanged).
bool DrawsBefore(const OXTransparentEntry& a, const OXTransparentEntry& b, const NuVector& eye)
{
    const int priorityA = a.Node->GetPriority();
    const int priorityB = b.Node->GetPriority();
    // The queue is drawn from index 0 up, so the higher priority goes out first, whatever the
    // depths are.
    if (priorityA != priorityB)
        return priorityA < priorityB;
    // Here b lies wholly nearer than a, and the pair is already in back-to-front order. Written as
    // a negated comparison, it also leaves the pair alone when a depth is NaN.
    if (!(b.FarthestDepth > a.NearestDepth))
        return false;
    // Here b lies wholly behind a: with a at 0.2 to 0.4 and b at 0.5 to 0.7, b has to go out
    // first.
    if (b.NearestDepth > a.FarthestDepth)
        return true;
    ROX3dEntity* entityA = a.Node->GetEntity();
    ROX3dEntity* entityB = b.Node->GetEntity();
    const int forward = CompareTransparentOrder(entityA, entityB, eye);
    if (forward < 0)
        return true;
    if (forward > 0)
        return false;
    // The plane test looks only at the first entity, so an undecided pair is asked again with the
    // roles exchanged. The sign turns with it: positive now means that b goes first.
    const int backward = CompareTransparentOrder(entityB, entityA, eye);
    if (backward > 0)
        return true;
    if (backward < 0)
        return false;
    // Last resort for overlapping depth ranges. The margin lets entities at practically the same
    // depth keep their order from the frame before instead of changing places.
    return b.NearestDepth - a.NearestDepth > Epsilon;
}

// Truncating pack of a material colour, as the 3D-sprite vertices carry it.
uint32_t TruncatedColor(const NuColor& color, bool opaque)
{
    // Clamps to 0..1 and cuts off the fraction: 0.5 becomes 127, not 128. Red 1, green 0.5, blue 0
    // and alpha 1 pack to 0xFFFF7F00.
    auto component = [](float value) {
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return static_cast<uint32_t>(value * 255.0f);
    };
    const uint32_t alpha = opaque ? 0xFFu : component(color.a);
    return alpha << 24 | component(color.r) << 16 | component(color.g) << 8 | component(color.b);
}

constexpr int MaxSpritesPerDraw = 16384;

// Draws the quads that sprites have left in the material's batch, then empties the batch and
// clears the queued flag so that the material can be queued anew.
void DrawSprite3DBatch(ROXRenderContext* renderContext, ROXMaterial* material)
{
    ROXSprite3DBatch* batch = material->GetSprite3DBatch(0);
    // Each sprite owns four consecutive vertices; a material without a batch counts as none.
    const int spriteCount = batch ? batch->Vertices.Size() / 4 : 0;
    if (spriteCount > 0) {
        OXRenderStats& stats = renderContext->m_Stats;
        stats.NbObjectDrawn += spriteCount;
        stats.NbTrianglesDrawn += 2 * spriteCount;
        stats.NbVerticesProcessed += 4 * spriteCount;
        material->SetAsCurrent(renderContext, 0, 0);
        ROXSprite3DBatchVertex* vertices = batch->Vertices.Begin();
        // The colours are written at draw time, over every vertex of the batch, so a material
        // changed after its sprites were queued is drawn with its present colours.
        const uint32_t diffuse = TruncatedColor(material->GetDiffuse(), false);
        const uint32_t specular = TruncatedColor(material->GetSpecular(), true);
        const int vertexCount = 4 * spriteCount;
        NuFillStructure(vertexCount, &vertices->Diffuse, sizeof(ROXSprite3DBatchVertex), sizeof(uint32_t), &diffuse);
        NuFillStructure(vertexCount, &vertices->Specular, sizeof(ROXSprite3DBatchVertex), sizeof(uint32_t),
                        &specular);
        // 16-bit indices reach 65,536 vertices: larger batches draw in runs
        // that all share the first run's indices.
        const int runLength = spriteCount < MaxSpritesPerDraw ? spriteCount : MaxSpritesPerDraw;
        const int indexCount = 6 * runLength;
        // The pattern depends on the sprite's number alone, so an array that is long enough
        // already holds the right values. Sprite 2 gets 8, 9, 10 and 8, 10, 11. Growth stops at
        // 98,304 indices, the need of one full run.
        if (batch->Indices.Size() < indexCount) {
            batch->Indices.Resize(indexCount);
            for (int sprite = 0; sprite < runLength; ++sprite) {
                const uint16_t first = static_cast<uint16_t>(4 * sprite);
                uint16_t* six = batch->Indices.Begin() + 6 * sprite;
                six[0] = first;
                six[1] = static_cast<uint16_t>(first + 1);
                six[2] = static_cast<uint16_t>(first + 2);
                six[3] = first;
                six[4] = static_cast<uint16_t>(first + 2);
                six[5] = static_cast<uint16_t>(first + 3);
            }
        }
        // The vertex pointer moves on while the indices start from 0 again: 20,000 sprites draw as
        // 16,384 and then 3,616, the second run starting at vertex 65,536.
        for (int first = 0; first < spriteCount; first += MaxSpritesPerDraw) {
            const int run = spriteCount - first < MaxSpritesPerDraw ? spriteCount - first : MaxSpritesPerDraw;
            ROXSprite3DBatchVertex* runVertices = vertices + 4 * first;
            OXDrawPrimitiveData data;
            data.VertexCount = 4 * run;
            // The two values differ only in bit 0x4, present when the batch asks for clipping.
            data.Flags = batch->Clip ? 0x235u : 0x231u;
            data.PositionPtr = runVertices->Position;
            data.PositionStride = sizeof(ROXSprite3DBatchVertex);
            data.ColorPtr = &runVertices->Diffuse;
            data.ColorStride = sizeof(ROXSprite3DBatchVertex);
            data.SpecularColorPtr = &runVertices->Specular;
            data.SpecularColorStride = sizeof(ROXSprite3DBatchVertex);
            data.TexCoordPtr = &runVertices->U;
            data.TexCoordStride = sizeof(ROXSprite3DBatchVertex);
            // Counted above: the context's DrawPrimitive would count the batch a second time.
            renderContext->m_RasterizerContext->DrawPrimitive(NU_TRIANGLELIST, batch->Indices.Begin(), 6 * run,
                                                              &data);
        }
        // Emptied, not freed: the next frame fills it again.
        batch->Vertices.Resize(0);
        batch->SpriteCount = 0;
    }
    // Outside the condition, so a material with an empty batch does not stay marked as queued
    // either.
    material->ModifyFlags(0, ROXMaterial::FlagSprite3DQueued);
}

} // namespace

int CompareBoxOrder(const NuBbox& a, const NuBbox& b, const NuVector& eye)
{
    const uint32_t codeA = OutCode(a, eye);
    const bool separated = Separated(a, b);
    // With the eye inside a, a box apart from a can only be farther away, so b goes first.
    if (codeA == 0) {
        if (separated)
            return -1;
        return Inside(a, b) ? 1 : 0;
    }
    // No verdict from outside a. DrawsBefore then asks with the pair exchanged, which settles it
    // if the eye is inside b, and otherwise falls back on depth.
    if (separated)
        return 0;
    // An enclosed box goes out before the one around it. With a from 0 to 10 and b from 4 to 6 on
    // each axis and the eye at x = -5, the answer is -1: b first, then a over it.
    if (Inside(b, a))
        return -1;
    // Once a is the inner box, the eye decides: outside b the inner a goes first, inside b it is
    // b.
    if (Inside(a, b))
        return OutCode(b, eye) != 0 ? 1 : -1;
    return 0;
}

int CompareTransparentOrder(ROX3dEntity* a, ROX3dEntity* b, const NuVector& eye)
{
    if (!a || !b)
        return 0;
    const NuBbox& local = a->GetBoundingBox(1);
    const NuMatrix& world = a->GetWorldMatrix();
    // The axes are tried in the order z, y, x and the first thin one is taken, so a box thin along
    // several axes still gets a single plane.
    int flatAxis = -1;
    if (local.Max.z - local.Min.z < Epsilon)
        flatAxis = 2;
    else if (local.Max.y - local.Min.y < Epsilon)
        flatAxis = 1;
    else if (local.Max.x - local.Min.x < Epsilon)
        flatAxis = 0;
    if (flatAxis >= 0) {
        // The plane's normal is the world direction of the thin axis, and d places the plane
        // through the entity's origin.
        const NuVector normal = NormalizeFast(Row(world, flatAxis));
        const float d = Dot(normal, Row(world, 3));
        const NuBbox& boxB = b->GetBoundingBox(0);
        // The corner of b lowest along the normal: if it lies above the plane, so does all of b.
        // Otherwise the highest corner is tried, and a box that crosses the plane ends with side
        // 0. With normal z and d = 5, a z range of 6 to 8 gives 1, 1 to 3 gives -2 and 4 to 6
        // gives 0.
        const NuVector nearest(normal.x >= 0.0f ? boxB.Min.x : boxB.Max.x, normal.y >= 0.0f ? boxB.Min.y : boxB.Max.y,
                               normal.z >= 0.0f ? boxB.Min.z : boxB.Max.z);
        float side = Dot(normal, nearest) - d;
        if (!(side > 0.0f)) {
            const NuVector farthest(normal.x >= 0.0f ? boxB.Max.x : boxB.Min.x,
                                    normal.y >= 0.0f ? boxB.Max.y : boxB.Min.y,
                                    normal.z >= 0.0f ? boxB.Max.z : boxB.Min.z);
            const float farSide = Dot(normal, farthest) - d;
            side = farSide < 0.0f ? farSide : 0.0f;
        }
        const float eyeSide = Dot(normal, eye) - d;
        // A positive product puts the eye and b on the same side, so a is behind b and goes first;
        // a negative one puts a between them. With the eye at z = 0 its side is -5: b at -2 gives
        // 10 and +1, b at 1 gives -5 and -1. A zero leaves the choice to the boxes.
        const float product = eyeSide * side;
        if (product > 0.0f)
            return 1;
        if (product < 0.0f)
            return -1;
    }
    return CompareBoxOrder(a->GetBoundingBox(0), b->GetBoundingBox(0), eye);
}

// Needs a rasterizer context and a viewpoint and changes nothing without them. The 2D layers also
// need the render manager and are skipped if there is none, while the 3D scene goes ahead.
OXERROR OXSceneRenderList::Draw(uint32_t options)
{
    ROXRenderContext* renderContext = m_RenderContext;
    OXRasterizerContext* rasterizerContext = renderContext ? renderContext->m_RasterizerContext : nullptr;
    ROX3dEntity* viewpoint = m_Viewpoint;
    if (!rasterizerContext || !viewpoint)
        return OXERR_NOTINITIALIZED;
    const uint32_t entityFlags = (options & ROX_RENDER_SUBVIEWRENDER) ? SubViewEntityFlags : FullEntityFlags;
    ROXRenderManager* renderManager = renderContext->m_RenderManager;

    // Comes before the background sprites, so the imposed states hold for them as well.
    ApplyRenderOptions(rasterizerContext);

    if ((options & ROX_RENDER_BACKGROUNDSPRITES) && renderManager)
        DrawTwoDRoot(renderContext, renderManager->Get2dRootBack());

    if (!(options & ROX_RENDER_2DONLY))
        DrawThreeDScene(*this, renderContext, viewpoint, entityFlags);

    if ((options & ROX_RENDER_FOREGROUNDSPRITES) && renderManager)
        DrawTwoDRoot(renderContext, renderManager->Get2dRootFore());

    NoVertexShader(rasterizerContext);
    if (m_Context)
        m_Context->ExecuteManagersOnPostSpriteRender(renderContext);
    NuTimeProfiler callbackStopwatch;
    RunPostCallbacks(renderContext, renderContext->m_CallbackLists[2]);
    renderContext->m_Stats.DevicePostCallbacks += callbackStopwatch.Current();

    OXRenderStats& stats = renderContext->m_Stats;
    // The stopwatch ran across these nested phases, so their shares come out to leave the drawing
    // itself: 10 in all with 1 for sorting, 2 for traversal, 1 for callbacks and 0.5 for skinning
    // leaves 5.5.
    stats.ObjectsRenderTime -=
        stats.TransparentObjectsSortTime + stats.SceneTraversalTime + stats.ObjectsCallbacksTime + stats.SkinTime;
    stats.SpriteTime -= stats.SpriteCallbacksTime;
    return OX_OK;
}

void OXSceneRenderList::ApplyRenderOptions(OXRasterizerContext* rasterizerContext)
{
    if (!rasterizerContext)
        return;
    ROXRenderManager* renderManager = m_RenderContext ? m_RenderContext->m_RenderManager : nullptr;
    // Without a render manager every option reads as 0, so nothing is disabled or locked on its
    // account.
    auto option = [renderManager](ROX_RENDER_OPTION which) {
        return renderManager ? renderManager->GetRenderOption(which) : 0;
    };
    OXRenderStateEntry* cache = rasterizerContext->m_StateCache;
    // Drops the cached fog values, so the writes below are not taken for repeats of what the
    // device already holds.
    cache[NU_RS_FOGENABLE].Valid = 0;
    cache[NU_RS_FOGPIXELMODE].Valid = 0;
    cache[NU_RS_FOGVERTEXMODE].Valid = 0;

    int fogMode = m_FogMode;
    // Mode 0 means no fog and stays that way; the option only turns an active mode into 3, linear.
    if (fogMode != 0 && option(ROX_OPTION_FORCELINEARFOG))
        fogMode = 3;
    rasterizerContext->SetRenderState(NU_RS_FOGENABLE, fogMode != 0 ? 1 : 0);
    if (fogMode != 0) {
        OXRasterizerDriver* driver = rasterizerContext->m_Driver;
        const uint32_t rasterCaps = driver ? driver->m_3DCaps.RasterCaps : 0;
        // Both capability bits are required for the scene's own mode per pixel. Failing that, fog
        // is computed per vertex and is linear whichever mode was asked for.
        if ((rasterCaps & FogTableCaps) == FogTableCaps)
            rasterizerContext->SetRenderState(NU_RS_FOGPIXELMODE, static_cast<uint32_t>(fogMode));
        else
            rasterizerContext->SetRenderState(NU_RS_FOGVERTEXMODE, 3);
        uint32_t bits;
        // The state takes the float's bit pattern: 1.0f has to arrive as 0x3F800000, where a cast
        // would pass 1.
        std::memcpy(&bits, &m_FogEnd, sizeof(bits));
        rasterizerContext->SetRenderState(NU_RS_FOGEND, bits);
        std::memcpy(&bits, &m_FogStart, sizeof(bits));
        rasterizerContext->SetRenderState(NU_RS_FOGSTART, bits);
        std::memcpy(&bits, &m_FogDensity, sizeof(bits));
        rasterizerContext->SetRenderState(NU_RS_FOGDENSITY, bits);
        rasterizerContext->SetRenderState(NU_RS_FOGCOLOR, m_FogColor);
    }

    // Unlocks before writing, since a lock from an earlier draw would hold the old value, and
    // locks afterwards if asked, so that materials cannot undo the option.
    auto forceState = [cache, rasterizerContext](int state, uint32_t value, bool lock) {
        cache[state].Locked = 0;
        rasterizerContext->SetRenderState(state, value);
        cache[state].Locked = lock ? 1 : 0;
    };
    forceState(NU_RS_SPECULARENABLE, option(ROX_OPTION_DISABLESPECULAR) ? 0 : 1, option(ROX_OPTION_DISABLESPECULAR));
    if (option(ROX_OPTION_DISABLEDITHERING)) {
        forceState(NU_RS_DITHERENABLE, 0, true);
    } else {
        // Besides unlocking, this drops the cached value, so that dithering is written out on each
        // draw.
        cache[NU_RS_DITHERENABLE].Locked = 0;
        cache[NU_RS_DITHERENABLE].Valid = 0;
        rasterizerContext->SetRenderState(NU_RS_DITHERENABLE, 1);
    }
    const bool noPerspective = option(ROX_OPTION_DISABLEPERSPECTIVECORRECTION) != 0;
    forceState(NU_RS_TEXTUREPERSPECTIVE, noPerspective ? 0 : 1, noPerspective);

    rasterizerContext->m_DisableFilter = option(ROX_OPTION_DISABLEFILTER);
    rasterizerContext->m_DisableMipmap = option(ROX_OPTION_DISABLEMIPMAP);

    // Set without a lock: these are starting values for the frame, which a material may change.
    rasterizerContext->SetRenderState(NU_RS_NORMALIZENORMALS, 1);
    rasterizerContext->SetRenderState(NU_RS_ZENABLE, 1);
    rasterizerContext->SetRenderState(NU_RS_CULLMODE, 3);
    rasterizerContext->SetRenderState(NU_RS_ZFUNC, 4);

    // Both are unlocked first, or a mode forced on an earlier draw would outlast a change of the
    // global render mode.
    cache[NU_RS_FILLMODE].Locked = 0;
    cache[NU_RS_SHADEMODE].Locked = 0;
    const int shading = m_RenderContext ? m_RenderContext->m_GlobalRenderMode[0] : 2;
    // Shading 1 locks the shade mode and 0 locks the fill mode. Other values, including the 2 used
    // without a render context, leave both to the materials.
    if (shading == 1)
        forceState(NU_RS_SHADEMODE, 1, true);
    else if (shading == 0)
        forceState(NU_RS_FILLMODE, 2, true);
}

// The transparent pass

void OXSceneCullNode::RenderTransparents(ROXRenderContext* renderContext, uint32_t renderFlags)
{
    if (!renderContext || m_TransparentQueue.Size() == 0)
        return;
    const int frame = renderContext->m_FrameCount;
    const uint32_t contextMask = renderContext->GetRenderContextMask();
    ROXRenderManager* renderManager = renderContext->m_RenderManager;
    // One entry needs no order, so it takes the plain path even with the option on.
    const bool sort = renderManager && renderManager->GetRenderOption(ROX_OPTION_SORTTRANSPARENTOBJECTS) &&
                      m_TransparentQueue.Size() >= 2;

    if (!sort) {
        // The queue outlives the frame. An entry for another context's mask is kept and passed
        // over, one stamped with this frame is drawn, and a stale one is unflagged and removed.
        // After a removal i stays put, because the next entry has moved into its place.
        for (int i = 0; i < m_TransparentQueue.Size();) {
            OXSceneCullNode* node = m_TransparentQueue[i].Node;
            if (!(node->GetOwnMask() & contextMask)) {
                ++i;
                continue;
            }
            if (node->GetFrameStamp() == frame) {
                if (ROX3dEntity* entity = node->GetEntity())
                    entity->Render(renderContext, renderFlags);
                ++i;
                continue;
            }
            node->ModifyFlags(0, InTransparentQueue);
            m_TransparentQueue.RemoveAt(i);
        }
        return;
    }

    NuTimeProfiler sortStopwatch;
    OXRasterizerContext* rasterizerContext = renderContext->m_RasterizerContext;
    // Brings the combined matrix up to date before it is copied; otherwise the depths could come
    // from an earlier view.
    if (rasterizerContext)
        rasterizerContext->UpdateMatrices(OX_MATRIX_VIEWPROJ_VALID);
    const NuMatrix viewProjection = rasterizerContext ? rasterizerContext->m_ViewProjectionMatrix : NuMatrix();

    for (int i = 0; i < m_TransparentQueue.Size();) {
        OXTransparentEntry& entry = m_TransparentQueue[i];
        OXSceneCullNode* node = entry.Node;
        ROX3dEntity* entity = node->GetEntity();
        // Stricter than the plain path: entries for other contexts are removed as well. Those that
        // remain belong to this context and frame and have an entity, which the sort relies on.
        if (!(node->GetOwnMask() & contextMask) || node->GetFrameStamp() != frame || !entity) {
            node->ModifyFlags(0, InTransparentQueue);
            m_TransparentQueue.RemoveAt(i);
            continue;
        }
        if (OXIsChildClassOf(entity, ROXSprite3D::m_ClassID)) {
            // The flag is cleared first so that UpdateBox computes the sprite's box afresh.
            entity->ModifyStateFlags(0, OX_3DENTITY_STATE_BOXESUPTODATE);
            entity->UpdateBox(1);
        }
        NuMatrix projection;
        NuMultiplyMatrix4x4(projection, viewProjection, entity->GetWorldMatrix());
        // The depths go straight into the queue through the reference, which must not be used once
        // RemoveAt has run.
        NuProjectBoxZExtents(projection, entity->GetBoundingBox(1), entry.NearestDepth, entry.FarthestDepth);
        ++i;
    }

    ROX3dEntity* viewpoint = renderContext->m_SceneList ? renderContext->m_SceneList->m_Viewpoint : nullptr;
    const NuVector eye = viewpoint ? Row(viewpoint->GetWorldMatrix(), 3) : NuVector(0.0f, 0.0f, 0.0f);
    const int count = m_TransparentQueue.Size();
    // Bubble sort from the back: a still camera leaves last frame's order
    // sorted, and one pass without an exchange ends it.
    int front = 0;
    bool exchanged = true;
    while (exchanged && front < count - 1) {
        exchanged = false;
        // Each pass carries the entry to be drawn first down to front, which then closes behind
        // it. Depths 0.2, 0.5, 0.9 become 0.9, 0.2, 0.5 and then 0.9, 0.5, 0.2. As front rises
        // each time, the loop ends after at most count - 1 passes, even if the pairwise answers
        // contradict each other.
        for (int i = count - 2; i >= front; --i) {
            if (DrawsBefore(m_TransparentQueue[i], m_TransparentQueue[i + 1], eye)) {
                const OXTransparentEntry swapped = m_TransparentQueue[i];
                m_TransparentQueue[i] = m_TransparentQueue[i + 1];
                m_TransparentQueue[i + 1] = swapped;
                exchanged = true;
            }
        }
        ++front;
    }
    renderContext->m_Stats.TransparentObjectsSortTime = sortStopwatch.Current();

    for (int i = 0; i < m_TransparentQueue.Size(); ++i)
        if (ROX3dEntity* entity = m_TransparentQueue[i].Node->GetEntity())
            entity->Render(renderContext, renderFlags);
}

// 3D-sprite batches

// In the opaque pass all sprites of one material go out in one draw; in the
// transparent pass only consecutive ones do, so the sorted order holds.
void ROXRenderContext::AddSprite3DBatch(ROXSprite3D* sprite)
{
    // Only a true result adds the material to the list; after a false one there is nothing more to
    // do here.
    if (!sprite || !sprite->QueueInMaterialBatch())
        return;
    if (m_InTransparentPass && m_Sprite3DBatches.Size() > 0)
        DrawSprite3DBatches();
    // The cast can yield null for another kind of material, and the drawing loop skips such
    // entries.
    m_Sprite3DBatches.PushBack(dynamic_cast<ROXMaterial*>(sprite->GetMaterial()));
}

// In the opaque pass this does nothing, and the sprites keep gathering until DrawThreeDScene sends
// them out.
void ROXRenderContext::FlushSprite3DBatches()
{
    if (m_InTransparentPass && m_Sprite3DBatches.Size() > 0)
        DrawSprite3DBatches();
}

void ROXRenderContext::DrawSprite3DBatches()
{
    if (m_Sprite3DBatches.Size() == 0 || !m_RasterizerContext)
        return;
    // The batch vertices carry their own diffuse and specular colours, so lighting is off.
    m_RasterizerContext->SetRenderState(NU_RS_LIGHTING, 0);
    m_RasterizerContext->SetRenderState(128, 0);
    NuMatrix identity;
    identity.SetIdentity();
    // One batch mixes sprites of several entities, so no single entity's world matrix could apply.
    m_RasterizerContext->SetTransformMatrix(OX_MATRIX_WORLD, identity);
    for (ROXMaterial* material : m_Sprite3DBatches)
        if (material)
            DrawSprite3DBatch(this, material);
    m_Sprite3DBatches.Clear();
}
