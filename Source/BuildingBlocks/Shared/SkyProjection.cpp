/*
 * Computes a widened perspective projection for the sky, swaps it into the render context and
 * later puts the saved one back. SetSkyProjection fills the record that SkyPostRender reads, so it
 * has to run first with the same record.
 */
#include "SkyProjection.h"

#include <cmath>
#include <numbers>

#include "OXRenderContext.h"

namespace BuildingBlocksShared {

NuMatrix SkyProjection(const NuMatrix& current, float distortion, const NuRect& view)
{
    const float width = view.right - view.left;
    const float height = view.bottom - view.top;
    if (height == 0.0f)
        return current;
    const double viewAngle = std::fabs(2.0 * std::atan(1.0 / static_cast<double>(current.Data[0][0])));
    // The half angle moves linearly towards a quarter turn. With Data[0][0] = 1 the view angle is
    // 90 degrees; distortion 0.5 gives (90 x 0.5 + 90) x 0.5 = 67.5 degrees and a scale of about
    // 0.41.
    const auto half = static_cast<float>(((std::numbers::pi - viewAngle) * distortion + viewAngle) * 0.5);
    NuMatrix sky;
    sky.Clear();
    sky.Data[0][0] = std::cos(half) / std::sin(half);
    sky.Data[1][1] = sky.Data[0][0] * width / height;
    sky.Data[2][2] = 200.0f / 199.0f;
    sky.Data[2][3] = 1.0f;
    sky.Data[3][2] = -200.0f / 199.0f;
    return sky;
}

uint32_t PackSkyColor(const NuColor& color)
{
    auto channel = [](float value) -> uint32_t {
        // Written as a negation so that a value that is not a number also gives 0 and never
        // reaches the cast.
        if (!(value > 0.0f))
            return 0;
        if (value >= 1.0f)
            return 255;
        return static_cast<uint32_t>(value * 255.0f);
    };
    return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

void SetSkyProjection(OXRenderContext& renderContext, SkyRecordHead& record)
{
    NuRect view;
    renderContext.GetViewRect(&view);
    record.SavedProjection = renderContext.GetProjectionTransformationMatrix();
    renderContext.SetProjectionTransformationMatrix(SkyProjection(record.SavedProjection, record.Distortion, view));
}

void SkyPostRender(OXRenderContext* renderContext, OXRenderObject*, void* record)
{
    if (renderContext && record)
        renderContext->SetProjectionTransformationMatrix(static_cast<SkyRecordHead*>(record)->SavedProjection);
}

} // namespace BuildingBlocksShared
