/*
 * Describes the machine's displays as Direct3D 9 adapters with limits read from OpenGL, and
 * creates devices on them. DescribeMachine makes a short-lived probe context, reads the limits and
 * SampleCounts while it lives, then builds one profile for each display from the same figures.
 * MachineAdapters keeps that list for the life of the process, and CreateDevice checks its
 * arguments before it hands a profile to NuGLDevice.
 */
#include "NuGLDirect3D9.h"

#include "NuGL.h"
#include "NuGLContextEGL.h"
#include "NuGLDevice.h"
#include "OxDisplay.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Needs a current OpenGL context. With colour counts 8, 4, 2 and depth counts 4, 2 the result is
// 2, 4: OpenGL lists counts from high to low, so the sort turns them round.
std::vector<UINT> SampleCounts()
{
    // Counts that both the colour and the depth formats take.
    std::vector<UINT> counts;
    GLint number = 0;
    glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_NUM_SAMPLE_COUNTS, 1, &number);
    std::vector<GLint> color(static_cast<size_t>(std::max(number, 0)));
    if (number > 0)
        glGetInternalformativ(GL_RENDERBUFFER, GL_RGBA8, GL_SAMPLES, number, color.data());
    glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_NUM_SAMPLE_COUNTS, 1, &number);
    std::vector<GLint> depth(static_cast<size_t>(std::max(number, 0)));
    if (number > 0)
        glGetInternalformativ(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_SAMPLES, number, depth.data());
    for (GLint count : color)
        if (count >= 2 && count <= 16 && std::find(depth.begin(), depth.end(), count) != depth.end())
            counts.push_back(static_cast<UINT>(count));
    std::sort(counts.begin(), counts.end());
    return counts;
}

std::vector<NuD3D9AdapterProfile> DescribeMachine()
{
    std::vector<NuD3D9AdapterProfile> adapters;
    std::unique_ptr<NuGLContextEGL> probe = NuGLContextEGL::Create();
    if (!probe)
        return adapters;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = renderer ? renderer : "OpenGL";
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    GLfloat maxAnisotropy = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy);
    const std::vector<UINT> sampleCounts = SampleCounts();
    // The probe goes only after the last OpenGL query; the renderer name was copied into a string
    // and the limits into locals, so the loop below needs no context.
    probe.reset();
    const int displays = OxPlatform::DisplayCount();
    for (int display = 0; display < displays; ++display)
        adapters.push_back(NuD3D9AdapterProfile::Describe(static_cast<UINT>(display), rendererName.c_str(),
                                                          static_cast<UINT>(std::max(maxTextureSize, 64)),
                                                          static_cast<UINT>(std::max(maxAnisotropy, 1.0f)),
                                                          sampleCounts));
    return adapters;
}

} // namespace

const std::vector<NuD3D9AdapterProfile>& NuGLDirect3D9::MachineAdapters()
{
    static std::once_flag described;
    static std::vector<NuD3D9AdapterProfile> adapters;
    // Runs once even when threads race here. If the probe fails, the empty list stays and no later
    // call tries again.
    std::call_once(described, [] { adapters = DescribeMachine(); });
    return adapters;
}

HRESULT NuGLDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                    D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device)
{
    const NuD3D9AdapterProfile* profile = Adapter(adapter);
    if (!profile || !presentParameters || !device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The output pointer is already null here, so a refused device type leaves the caller no stale
    // device.
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    HRESULT result = D3D_OK;
    *device = NuGLDevice::Create(this, *profile, focusWindow, behaviorFlags, *presentParameters, result);
    return result;
}
