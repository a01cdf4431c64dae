// Vertex streams and drawing of the OpenGL device: the fixed-function
// program of the current state, its uniforms, OpenGL's own states and the
// vertex arrays are brought up to date before each draw, each only when it
// changed.
#include "NuGLDevice.h"

#include "NuD3D9Formats.h"
#include "NuGLBuffer.h"
#include "NuGLStateBlock.h"
#include "NuGLSurface.h"
#include "NuGLTexture.h"
#include "NuGLVertexDeclaration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Direct3D passes float states as the bits of a DWORD: 0x3F800000 means 1.0, not 1065353216.
// Copying the bytes reinterprets them without breaking the aliasing rules.
float BitsToFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unpacks ARGB into the red, green, blue, alpha order of the shader: 0xFF8000FF gives 1, 0, 1 with
// green at 128/255... as 0x80 sits in the red byte, the exact result is red 128/255, green 0, blue
// 1 and alpha 1.
void ColorToFloats(D3DCOLOR color, float* rgba)
{
    rgba[0] = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
    rgba[1] = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
    rgba[2] = static_cast<float>(color & 0xFF) / 255.0f;
    rgba[3] = static_cast<float>(color >> 24) / 255.0f;
}

// The draw calls have already refused types outside the point list to triangle fan range, so the
// default stands for the fan alone.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// Lists use fresh vertices for each primitive, while strips and fans share them: 10 triangles take
// 30 vertices as a list but 12 as a strip or fan. Callers turn away a count of zero first, since a
// strip of no triangles would still give 2.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return primitives * 2;
    case D3DPT_LINESTRIP:
        return primitives + 1;
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    default:
        return primitives + 2;
    }
}

// The default covers D3DBLEND_ONE and values not listed. The two "both" factors land there too,
// and ApplyFixedStates replaces the result for them.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLenum BlendEquation(DWORD operation)
{
    switch (operation) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Both interfaces list the eight comparisons in the same order, Direct3D from 1 and OpenGL from
// GL_NEVER. D3DCMP_LESSEQUAL is 4, so it gives GL_NEVER + 3, which is GL_LEQUAL. A value out of
// range gives GL_NEVER + 7, GL_ALWAYS.
GLenum CompareFunction(DWORD function)
{
    return GL_NEVER + (function >= D3DCMP_NEVER && function <= D3DCMP_ALWAYS ? function - 1 : 7);
}

// The names cross over: Direct3D's plain INCR and DECR wrap round, while OpenGL's plain ones
// saturate. INCRSAT therefore becomes GL_INCR and INCR becomes GL_INCR_WRAP.
GLenum StencilOperation(DWORD operation)
{
    switch (operation) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

GLint AddressMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

// OpenGL packs the filter within a level and the one between levels into a single value. Linear
// minification with point mipmapping gives GL_LINEAR_MIPMAP_NEAREST. Without mipmapping the plain
// filters keep sampling on the base level, and anisotropic counts as linear because its degree is
// set separately.
GLint MinificationFilter(DWORD minification, DWORD mip)
{
    const bool linear = minification == D3DTEXF_LINEAR || minification == D3DTEXF_ANISOTROPIC;
    if (mip == D3DTEXF_NONE)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == D3DTEXF_POINT)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// The fixed-function attribute location of an element, or -1 for one the
// fixed-function pipeline does not read (blend weights, point sizes).
int AttributeLocation(const D3DVERTEXELEMENT9& element)
{
    // Locations are fixed: position 0, normal 1, the two colours 2 and 3, texture coordinates from
    // 4 on. The second texture coordinate set thus lands at 5. The shader's inputs must use the
    // same numbers, and StreamsHold skips the same elements as BindVertexStreams because both ask
    // here.
    switch (element.Usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
        return element.UsageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL:
        return element.UsageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR:
        return element.UsageIndex < 2 ? 2 + element.UsageIndex : -1;
    case D3DDECLUSAGE_TEXCOORD:
        return element.UsageIndex < NuGLStageCount ? 4 + element.UsageIndex : -1;
    default:
        return -1;
    }
}

void DescribeAttribute(BYTE type, GLint& size, GLenum& glType, GLboolean& normalized)
{
    normalized = GL_FALSE;
    switch (type) {
    case D3DDECLTYPE_D3DCOLOR:
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA in place of a component
        // count makes OpenGL swap them back, and it requires normalized unsigned bytes here.
        size = GL_BGRA;
        glType = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        return;
    case D3DDECLTYPE_UBYTE4:
        size = 4;
        glType = GL_UNSIGNED_BYTE;
        return;
    default:
        // The four float types are numbered in a row, so FLOAT3 gives 2 - 0 + 1 = 3 components.
        // The formula holds for FLOAT1 to FLOAT4 only.
        size = static_cast<GLint>(type - D3DDECLTYPE_FLOAT1 + 1);
        glType = GL_FLOAT;
        return;
    }
}

// Inverse of the upper 3x3 of a matrix, row-major; the identity when singular.
void InverseOf3x3(const D3DMATRIX& matrix, float (&inverse)[9])
{
    const auto& m = matrix.m;
    // Cofactors of the first row. They give the determinant and then, divided by it, the first
    // column of the inverse. For a uniform scale of 2, c00 is 4 and the determinant 8, so the
    // diagonal becomes 0.5.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // The determinant shrinks with the cube of the scale: a uniform scale of 1e-7 gives about
    // 1e-21 and falls back to the identity. Dividing by something near zero would fill the normals
    // with infinities.
    if (std::fabs(determinant) < 1e-20f) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(inverse, identity, sizeof(inverse));
        return;
    }
    const float k = 1.0f / determinant;
    inverse[0] = c00 * k;
    inverse[1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    inverse[2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    inverse[3] = c01 * k;
    inverse[4] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    inverse[5] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    inverse[6] = c02 * k;
    inverse[7] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    inverse[8] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}

// A row vector (x, y, z, w) times a matrix.
void Transform(const D3DMATRIX& matrix, const float (&vector)[4], float (&result)[4])
{
    // With w = 1 the fourth row adds the translation, as points need. With w = 0 it drops out,
    // which is right for directions.
    for (int column = 0; column < 4; ++column)
        result[column] = vector[0] * matrix.m[0][column] + vector[1] * matrix.m[1][column] +
                         vector[2] * matrix.m[2][column] + vector[3] * matrix.m[3][column];
}

} // namespace

HRESULT NuGLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    // The cast gives null both for a null argument and for a buffer of another class; the test
    // below tells them apart, since a null buffer is a valid way to clear a stream.
    auto* vertices = dynamic_cast<NuGLVertexBuffer*>(buffer);
    if (stream >= NuGLStreamCount || (buffer && (!vertices || vertices->Device() != this)) || offset % 4 != 0 ||
        stride > m_Adapter.Caps.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    NuGLStreamSource& source = m_State.Streams[stream];
    // The new buffer gains its reference before the old one loses its own. Setting the same buffer
    // again leaves the count alone but still stores the new offset and stride.
    if (source.Buffer != vertices) {
        if (vertices)
            vertices->AddReference();
        if (source.Buffer)
            source.Buffer->ReleaseReference();
    }
    source = NuGLStreamSource{vertices, offset, stride};
    m_Dirty |= DirtyStreams;
    return D3D_OK;
}

HRESULT NuGLDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    if (stream >= NuGLStreamCount || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    // The caller gets a counted COM reference through AddRef, apart from the binding's own, which
    // is kept with AddReference and ReleaseReference.
    const NuGLStreamSource& source = m_State.Streams[stream];
    *buffer = source.Buffer;
    if (source.Buffer)
        source.Buffer->AddRef();
    *offset = source.Offset;
    *stride = source.Stride;
    return D3D_OK;
}

HRESULT NuGLDevice::SetIndices(IDirect3DIndexBuffer9* indices)
{
    auto* buffer = dynamic_cast<NuGLIndexBuffer*>(indices);
    if (indices && (!buffer || buffer->Device() != this))
        return D3DERR_INVALIDCALL;
    if (buffer != m_State.Indices) {
        if (buffer)
            buffer->AddReference();
        if (m_State.Indices)
            m_State.Indices->ReleaseReference();
        m_State.Indices = buffer;
        // The index buffer is attached in BindVertexStreams, hence the streams bit.
        m_Dirty |= DirtyStreams;
    }
    return D3D_OK;
}

HRESULT NuGLDevice::GetIndices(IDirect3DIndexBuffer9** indices)
{
    if (!indices)
        return D3DERR_INVALIDCALL;
    *indices = m_State.Indices;
    if (m_State.Indices)
        m_State.Indices->AddRef();
    return D3D_OK;
}

HRESULT NuGLDevice::SetFVF(DWORD fvf)
{
    // Zero is let through and means that no FVF is set; other codes must describe a vertex of some
    // size.
    if (fvf != 0 && NuD3D9VertexSize(fvf) == 0)
        return D3DERR_INVALIDCALL;
    NuGLStateChange change;
    change.What = NuGLStateChange::Kind::FVF;
    change.Value = fvf;
    // While a state block is being recorded, the change may be taken by it, and then the current
    // state must stay as it is.
    if (Recording(change))
        return D3D_OK;
    // FVF and declaration exclude each other, so setting one drops the other. The shortcut for an
    // unchanged FVF applies only without a declaration, because removing a declaration changes the
    // layout even when the FVF is 0 before and after.
    if (m_State.Declaration) {
        m_State.Declaration->ReleaseReference();
        m_State.Declaration = nullptr;
    } else if (m_State.FVF == fvf) {
        return D3D_OK;
    }
    m_State.FVF = fvf;
    m_LayoutValid = false;
    m_Dirty |= DirtyKey | DirtyStreams;
    return D3D_OK;
}

HRESULT NuGLDevice::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = m_State.FVF;
    return D3D_OK;
}

HRESULT NuGLDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    auto* kept = dynamic_cast<NuGLVertexDeclaration*>(declaration);
    if (declaration && (!kept || kept->Device() != this))
        return D3DERR_INVALIDCALL;
    // Null while no declaration is set ends here, so an FVF in force survives it.
    if (kept == m_State.Declaration)
        return D3D_OK;
    if (kept)
        kept->AddReference();
    if (m_State.Declaration)
        m_State.Declaration->ReleaseReference();
    m_State.Declaration = kept;
    m_State.FVF = 0;
    // The layout enters the shader key as well as the attribute set-up, so both bits are needed.
    m_LayoutValid = false;
    m_Dirty |= DirtyKey | DirtyStreams;
    return D3D_OK;
}

HRESULT NuGLDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = m_State.Declaration;
    if (m_State.Declaration)
        m_State.Declaration->AddRef();
    return D3D_OK;
}

// Rebuilds the layout on first use after a change. The declaration wins, then the FVF; with
// neither, Valid stays as a fresh layout has it and PrepareDraw decides on that.
const NuGLVertexLayout& NuGLDevice::CurrentLayout()
{
    if (m_LayoutValid)
        return m_Layout;
    m_Layout = NuGLVertexLayout{};
    if (const NuGLVertexDeclaration* declaration = m_State.Declaration) {
        const std::vector<D3DVERTEXELEMENT9>& elements = declaration->Elements();
        // The loops over Elements run until stream 0xFF, so the copied list has to bring its end
        // element along.
        std::copy(elements.begin(), elements.end(), m_Layout.Elements);
        m_Layout.Valid = true;
        for (const D3DVERTEXELEMENT9& element : elements)
            if (element.Stream != 0xFF && element.Usage == D3DDECLUSAGE_POSITIONT)
                m_Layout.Pretransformed = true;
    } else if (m_State.FVF != 0) {
        // Decoding an FVF is done once per code and the result is copied out, so switching between
        // a few vertex formats costs a lookup.
        auto cached = m_FVFLayouts.find(m_State.FVF);
        if (cached == m_FVFLayouts.end()) {
            NuGLVertexLayout layout{};
            layout.Valid = NuD3D9DeclarationFromFVF(m_State.FVF, layout.Elements);
            // D3DFVF_XYZRHW marks vertices already in screen coordinates, the counterpart of
            // POSITIONT in a declaration.
            layout.Pretransformed = (m_State.FVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
            cached = m_FVFLayouts.emplace(m_State.FVF, layout).first;
        }
        m_Layout = cached->second;
    }
    m_LayoutValid = true;
    return m_Layout;
}

void NuGLDevice::BindFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFramebuffer);
    if (m_RenderTarget)
        m_RenderTarget->Attach(m_DrawFramebuffer, GL_COLOR_ATTACHMENT0);
    else
        glNamedFramebufferTexture(m_DrawFramebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    // Depth and stencil are both detached first. Without this, going from a surface with stencil
    // to one with depth alone would leave the old stencil attached.
    glNamedFramebufferRenderbuffer(m_DrawFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_DepthStencil)
        m_DepthStencil->Attach(m_DrawFramebuffer,
                               m_DepthStencil->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    m_Dirty &= ~DirtyFramebuffer;
    // These states depend on which depth surface is attached: the tests are forced off without
    // one, and the bias is scaled by its format.
    m_Dirty |= DirtyDepth | DirtyStencil | DirtyRaster;
}

// Find may give null; then no program is bound and PrepareDraw gives the draw up, trying again
// next time because m_Program is null. Clip planes are handled only here, so a change to them must
// raise DirtyKey as well as DirtyClipEnable to be seen.
void NuGLDevice::BindProgram()
{
    const NuGLShaderKey key = NuGLBuildShaderKey(m_State, CurrentLayout());
    NuGLProgram* program = m_Programs.Find(key);
    // OpenGL enables exactly the distances the program writes, the key's
    // planes. Enabling alone is not enough for Mesa: whether a program clips
    // at all is settled when it is bound, so turning the first plane on or
    // the last one off under a bound program would change nothing.
    if (program != m_Program || (m_Dirty & DirtyClipEnable))
        for (UINT plane = 0; plane < NuGLClipPlaneCount; ++plane) {
            if (key.ClipPlanes & (1u << plane))
                glEnable(GL_CLIP_DISTANCE0 + plane);
            else
                glDisable(GL_CLIP_DISTANCE0 + plane);
        }
    // The clip distances above are switched before the program is bound, for the reason given
    // there; the order must stay.
    if (program != m_Program) {
        glUseProgram(program ? program->Name : 0);
        m_Program = program;
    }
    m_Dirty &= ~(DirtyKey | DirtyClipEnable);
}

// Brings the bound program's uniforms up to date group by group. If program A last received
// version 12 and the group moved to 13 while B was in use, A sees the difference on its return and
// uploads once. Values go in by program name, so this does not depend on what else is bound.
void NuGLDevice::UploadUniforms()
{
    NuGLProgram& program = *m_Program;
    const GLuint name = program.Name;
    // Records the new version as it answers, so it must be asked once per group and the upload has
    // to follow.
    auto stale = [&](NuGLUniformGroup group) {
        if (program.Versions[group] == m_Versions[group])
            return false;
        program.Versions[group] = m_Versions[group];
        return true;
    };
    if (stale(NuGLTransformGroup)) {
        // Row vectors meet the world matrix first, hence world times view. OpenGL is told not to
        // transpose; reading the rows as columns makes the shader's matrix times column vector
        // come out the same.
        const D3DMATRIX worldView = NuGLMultiply(m_State.World, m_State.View);
        float normalMatrix[9];
        InverseOf3x3(worldView, normalMatrix);
        glProgramUniformMatrix4fv(name, program.WorldView, 1, GL_FALSE, &worldView.m[0][0]);
        glProgramUniformMatrix4fv(name, program.Projection, 1, GL_FALSE, &m_State.Projection.m[0][0]);
        glProgramUniformMatrix4fv(name, program.World, 1, GL_FALSE, &m_State.World.m[0][0]);
        // The inverse transpose of the world-view matrix carries normals; in
        // column-vector terms that is the inverse itself.
        glProgramUniformMatrix3fv(name, program.NormalMatrix, 1, GL_TRUE, normalMatrix);
    }
    // The viewport reaches OpenGL by two ways, these uniforms and glViewport in ApplyFixedStates,
    // so a change has to renew this version and raise DirtyViewport.
    if (stale(NuGLViewportGroup)) {
        const D3DVIEWPORT9& viewport = m_State.Viewport;
        glProgramUniform4f(name, program.Viewport, static_cast<float>(viewport.X), static_cast<float>(viewport.Y),
                           static_cast<float>(viewport.Width), static_cast<float>(viewport.Height));
        glProgramUniform2f(name, program.DepthRange, viewport.MinZ, viewport.MaxZ);
    }
    if (stale(NuGLLightGroup)) {
        // All slots start at zero and whole arrays are uploaded, so slots beyond the enabled
        // lights hold no values from earlier draws.
        float diffuse[NuGLActiveLightCount][4] = {};
        float specular[NuGLActiveLightCount][4] = {};
        float ambient[NuGLActiveLightCount][4] = {};
        float position[NuGLActiveLightCount][3] = {};
        float direction[NuGLActiveLightCount][3] = {};
        float attenuation[NuGLActiveLightCount][4] = {};
        float spot[NuGLActiveLightCount][3] = {};
        // Lights are given in world space and used in camera space.
        for (UINT index = 0; index < m_State.EnabledLightCount; ++index) {
            // EnabledLights holds indices into Lights, so the shader sees the enabled lights
            // packed from slot 0 whatever their own numbers.
            const D3DLIGHT9& light = m_State.Lights[m_State.EnabledLights[index]];
            std::memcpy(diffuse[index], &light.Diffuse, sizeof(diffuse[index]));
            std::memcpy(specular[index], &light.Specular, sizeof(specular[index]));
            std::memcpy(ambient[index], &light.Ambient, sizeof(ambient[index]));
            float camera[4];
            // The view matrix enters here, so a change of view must renew the light group as well
            // as the transform group, or lights would stay where the old camera saw them.
            Transform(m_State.View, {light.Position.x, light.Position.y, light.Position.z, 1.0f}, camera);
            std::memcpy(position[index], camera, sizeof(position[index]));
            Transform(m_State.View, {light.Direction.x, light.Direction.y, light.Direction.z, 0.0f}, camera);
            // The direction is normalized after the transform, since a view matrix with scale
            // would change its length. A zero direction stays zero instead of dividing by zero.
            const float length = std::sqrt(camera[0] * camera[0] + camera[1] * camera[1] + camera[2] * camera[2]);
            for (int axis = 0; axis < 3; ++axis)
                direction[index][axis] = length > 0.0f ? camera[axis] / length : 0.0f;
            attenuation[index][0] = light.Attenuation0;
            attenuation[index][1] = light.Attenuation1;
            attenuation[index][2] = light.Attenuation2;
            attenuation[index][3] = light.Range;
            // Theta and Phi are full cone angles in radians, and half of each is measured from the
            // axis. A Theta of 60 degrees gives cos(30 degrees), about 0.866, which the shader can
            // compare with a dot product.
            spot[index][0] = std::cos(light.Theta * 0.5f);
            spot[index][1] = std::cos(light.Phi * 0.5f);
            spot[index][2] = light.Falloff;
        }
        glProgramUniform4fv(name, program.LightDiffuse, NuGLActiveLightCount, &diffuse[0][0]);
        glProgramUniform4fv(name, program.LightSpecular, NuGLActiveLightCount, &specular[0][0]);
        glProgramUniform4fv(name, program.LightAmbient, NuGLActiveLightCount, &ambient[0][0]);
        glProgramUniform3fv(name, program.LightPosition, NuGLActiveLightCount, &position[0][0]);
        glProgramUniform3fv(name, program.LightDirection, NuGLActiveLightCount, &direction[0][0]);
        glProgramUniform4fv(name, program.LightAttenuation, NuGLActiveLightCount, &attenuation[0][0]);
        glProgramUniform3fv(name, program.LightSpot, NuGLActiveLightCount, &spot[0][0]);
        float globalAmbient[4];
        // The global ambient is a render state but travels with the lights, so changing it must
        // renew this group.
        ColorToFloats(m_State.RenderStates[D3DRS_AMBIENT], globalAmbient);
        glProgramUniform4fv(name, program.Ambient, 1, globalAmbient);
    }
    if (stale(NuGLMaterialGroup)) {
        const D3DMATERIAL9& material = m_State.Material;
        // The shader's Material array is filled in this order: diffuse, ambient, specular,
        // emissive. Four colours of four floats each are read as one block.
        const D3DCOLORVALUE colors[4] = {material.Diffuse, material.Ambient, material.Specular, material.Emissive};
        glProgramUniform4fv(name, program.Material, 4, &colors[0].r);
        glProgramUniform1f(name, program.Power, material.Power);
    }
    if (stale(NuGLFogGroup)) {
        const DWORD* rs = m_State.RenderStates;
        // Table fog reads the eye distance (w) under a perspective projection,
        // the depth otherwise.
        const float useW = m_State.Projection.m[2][3] != 0.0f ? 1.0f : 0.0f;
        glProgramUniform4f(name, program.FogParameters, BitsToFloat(rs[D3DRS_FOGSTART]), BitsToFloat(rs[D3DRS_FOGEND]),
                           BitsToFloat(rs[D3DRS_FOGDENSITY]), useW);
        float color[4];
        ColorToFloats(rs[D3DRS_FOGCOLOR], color);
        glProgramUniform4fv(name, program.FogColor, 1, color);
    }
    if (stale(NuGLPixelGroup)) {
        float factor[4];
        ColorToFloats(m_State.RenderStates[D3DRS_TEXTUREFACTOR], factor);
        glProgramUniform4fv(name, program.TextureFactor, 1, factor);
        float bump[NuGLStageCount][4];
        float luminance[NuGLStageCount][2];
        for (UINT stage = 0; stage < NuGLStageCount; ++stage) {
            const DWORD* ts = m_State.StageStates[stage];
            // The four matrix entries have consecutive state numbers, so they can be counted up
            // from BUMPENVMAT00.
            for (int entry = 0; entry < 4; ++entry)
                bump[stage][entry] = BitsToFloat(ts[D3DTSS_BUMPENVMAT00 + entry]);
            luminance[stage][0] = BitsToFloat(ts[D3DTSS_BUMPENVLSCALE]);
            luminance[stage][1] = BitsToFloat(ts[D3DTSS_BUMPENVLOFFSET]);
        }
        glProgramUniform4fv(name, program.BumpMatrices, NuGLStageCount, &bump[0][0]);
        glProgramUniform2fv(name, program.BumpLuminance, NuGLStageCount, &luminance[0][0]);
        // The reference is passed on its 0 to 255 scale, not divided by 255.
        glProgramUniform1f(name, program.AlphaReference, static_cast<float>(m_State.RenderStates[D3DRS_ALPHAREF]));
    }
    if (stale(NuGLTextureMatrixGroup))
        glProgramUniformMatrix4fv(name, program.TextureMatrices, NuGLStageCount, GL_FALSE,
                                  &m_State.TextureMatrices[0].m[0][0]);
    if (stale(NuGLClipPlaneGroup))
        glProgramUniform4fv(name, program.ClipPlanes, NuGLClipPlaneCount, &m_State.ClipPlanes[0][0]);
}

// Turns the render states into OpenGL calls, one block per dirty bit, and clears those bits at the
// end. It must follow BindFramebuffer, which raises some of them.
void NuGLDevice::ApplyFixedStates()
{
    const DWORD* rs = m_State.RenderStates;
    if (m_Dirty & DirtyBlend) {
        if (rs[D3DRS_ALPHABLENDENABLE])
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        GLenum source = BlendFactor(rs[D3DRS_SRCBLEND]);
        GLenum destination = BlendFactor(rs[D3DRS_DESTBLEND]);
        // The two "both" factors set the source and the destination together.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            source = GL_SRC_ALPHA;
            destination = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
            source = GL_ONE_MINUS_SRC_ALPHA;
            destination = GL_SRC_ALPHA;
        }
        glBlendFunc(source, destination);
        glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
        // The write mask shares the blend bit, which is why Clear raises that bit after opening
        // the mask.
        const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask(mask & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE, mask & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE,
                    mask & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE, mask & D3DCOLORWRITEENABLE_ALPHA ? GL_TRUE : GL_FALSE);
    }
    if (m_Dirty & DirtyDepth) {
        // Without a depth surface the test is off whatever the state says. OpenGL writes no depth
        // while the test is off, so the depth mask matters only when it is on.
        if (rs[D3DRS_ZENABLE] && m_DepthStencil)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (m_Dirty & DirtyStencil) {
        if (rs[D3DRS_STENCILENABLE] && m_DepthStencil && m_DepthStencil->HasStencil())
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        // OpenGL's front faces are Direct3D's clockwise ones (see the culling
        // below); the counter-clockwise ones take their own operations in
        // two-sided mode, and share the reference and masks.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
        // The reference and masks are cut to the 8 bits of a stencil buffer.
        const GLint reference = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
        const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
        // When two-sided mode is off the back faces repeat the front's settings, because OpenGL
        // keeps separate stencil state for each side and would otherwise use stale values.
        const DWORD back[4] = {rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC],
                               rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL],
                               rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL],
                               rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]};
        glStencilFuncSeparate(GL_FRONT, CompareFunction(rs[D3DRS_STENCILFUNC]), reference, mask);
        glStencilOpSeparate(GL_FRONT, StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                            StencilOperation(rs[D3DRS_STENCILPASS]));
        glStencilFuncSeparate(GL_BACK, CompareFunction(back[0]), reference, mask);
        glStencilOpSeparate(GL_BACK, StencilOperation(back[1]), StencilOperation(back[2]), StencilOperation(back[3]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    }
    if (m_Dirty & DirtyRaster) {
        // Direct3D names the winding to remove. The front face was set to clockwise at start-up,
        // so D3DCULL_CW removes OpenGL's front faces and the counter-clockwise mode its back
        // faces.
        const DWORD cull = rs[D3DRS_CULLMODE];
        if (cull == D3DCULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
        // Samples are blended only on a multisampled surface; elsewhere
        // the switch has nothing to act on.
        if (rs[D3DRS_MULTISAMPLEANTIALIAS])
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        const DWORD fill = rs[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
        const float bias = BitsToFloat(rs[D3DRS_DEPTHBIAS]);
        if (bias != 0.0f && m_DepthStencil) {
            // The bias is in depth units; OpenGL's offset in steps of the buffer.
            const bool sixteenBits = m_DepthStencil->Format() == D3DFMT_D16 || m_DepthStencil->Format() == D3DFMT_D16_LOCKABLE;
            // One OpenGL unit is about one step of the buffer: 1/65535 at 16 bits, 1/16777215 at
            // 24. A bias of 0.0001 becomes some 6.6 units on a 16-bit surface and about 1678 on a
            // 24-bit one. The offset is switched for all three polygon modes, so it works whatever
            // the fill mode.
            glPolygonOffset(0.0f, bias * (sixteenBits ? 65535.0f : 16777215.0f));
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    }
    if (m_Dirty & DirtyViewport) {
        const D3DVIEWPORT9& viewport = m_State.Viewport;
        // Y is used as given: row 0 of the render target is its top row, so no flip by the
        // target's height is needed.
        glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
                   static_cast<GLsizei>(viewport.Height));
        glDepthRange(viewport.MinZ, viewport.MaxZ);
    }
    if (m_Dirty & DirtySamplers)
        ApplySamplers();
    if (m_Dirty & DirtyTextures)
        for (UINT stage = 0; stage < NuGLStageCount; ++stage) {
            // The wish in m_State is compared with what OpenGL has bound, so only stages that
            // differ cost a call. Setting a texture and putting the old one back before the draw
            // costs none.
            const NuGLTextureStorage* texture = m_State.Textures[stage];
            const GLuint textureName = texture ? texture->Name() : 0;
            if (m_BoundTextures[stage] != textureName) {
                glBindTextureUnit(stage, textureName);
                m_BoundTextures[stage] = textureName;
            }
        }
    m_Dirty &= ~(DirtyBlend | DirtyDepth | DirtyStencil | DirtyRaster | DirtyViewport | DirtySamplers | DirtyTextures);
}

void NuGLDevice::ApplySamplers()
{
    for (UINT stage = 0; stage < NuGLStageCount; ++stage) {
        // DirtySamplers says that some stage changed and this mask says which, so a single change
        // updates one sampler object and not the whole set.
        if (!(m_DirtySamplerStages & (1u << stage)))
            continue;
        const DWORD* ss = m_State.SamplerStates[stage];
        const GLuint sampler = m_Samplers[stage];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(ss[D3DSAMP_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(ss[D3DSAMP_ADDRESSV]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressMode(ss[D3DSAMP_ADDRESSW]));
        float border[4];
        ColorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        const DWORD magnification = ss[D3DSAMP_MAGFILTER];
        const bool magnifyLinear = magnification == D3DTEXF_LINEAR || magnification == D3DTEXF_ANISOTROPIC;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magnifyLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                            MinificationFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]));
        // Asking for anisotropy in either filter turns it on. The wish is held between 1 and the
        // adapter's limit: with a limit of 8, 16 becomes 8 and 0 becomes 1. Without it the value
        // is set to 1, which removes an earlier setting.
        const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || magnification == D3DTEXF_ANISOTROPIC;
        const DWORD maximum = std::max<DWORD>(1, m_Adapter.Caps.MaxAnisotropy);
        const float anisotropy = anisotropic ? static_cast<float>(std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, maximum)) : 1.0f;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsToFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
        // The most detailed level used; Direct3D counts it from the largest.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]));
    }
    m_DirtySamplerStages = 0;
}

void NuGLDevice::ForgetTextureName(GLuint name)
{
    // OpenGL may hand a deleted name out again. If the old entry stayed, a new texture with that
    // name would look bound already and its bind would be skipped. Zero matches OpenGL, which
    // drops a deleted texture from the current context's bindings.
    for (GLuint& bound : m_BoundTextures)
        if (bound == name) {
            bound = 0;
            m_Dirty |= DirtyTextures;
        }
}

bool NuGLDevice::BindVertexStreams(INT baseVertex)
{
    (void)baseVertex;
    if (!(m_Dirty & DirtyStreams))
        return true;
    const NuGLVertexLayout& layout = CurrentLayout();
    uint32_t enabled = 0;
    bool bound[NuGLStreamCount] = {};
    // Direct3D's stream number serves directly as the OpenGL binding index. Streams that no
    // readable element uses are not bound and may be empty.
    for (int index = 0; layout.Elements[index].Stream != 0xFF; ++index) {
        const D3DVERTEXELEMENT9& element = layout.Elements[index];
        const int location = AttributeLocation(element);
        if (location < 0)
            continue;
        const NuGLStreamSource& stream = m_State.Streams[element.Stream];
        // A missing buffer fails the draw. DirtyStreams stays set, so the next draw goes through
        // the set-up again from the start.
        if (!stream.Buffer)
            return false;
        // Several elements usually share a stream, so its buffer is attached once; the elements
        // differ in format and offset only.
        if (!bound[element.Stream]) {
            glVertexArrayVertexBuffer(m_VertexArray, element.Stream, stream.Buffer->Name(), stream.Offset,
                                      static_cast<GLsizei>(stream.Stride));
            bound[element.Stream] = true;
        }
        GLint size;
        GLenum type;
        GLboolean normalized;
        DescribeAttribute(element.Type, size, type, normalized);
        glVertexArrayAttribFormat(m_VertexArray, static_cast<GLuint>(location), size, type, normalized, element.Offset);
        glVertexArrayAttribBinding(m_VertexArray, static_cast<GLuint>(location), element.Stream);
        enabled |= 1u << location;
    }
    // Only attributes that differ are switched. Going from position, normal and one texture
    // coordinate (mask 19) to position, diffuse and the same coordinate (21) gives 19 ^ 21 = 6:
    // normal goes off and diffuse on.
    const uint32_t changed = enabled ^ m_EnabledAttributes;
    for (GLuint location = 0; location < 32; ++location) {
        if (!(changed & (1u << location)))
            continue;
        if (enabled & (1u << location))
            glEnableVertexArrayAttrib(m_VertexArray, location);
        else
            glDisableVertexArrayAttrib(m_VertexArray, location);
    }
    m_EnabledAttributes = enabled;
    // The vertex array remembers the index buffer, and zero detaches it when no indices are set.
    glVertexArrayElementBuffer(m_VertexArray, m_State.Indices ? m_State.Indices->Name() : 0);
    m_Dirty &= ~DirtyStreams;
    return true;
}

// Order matters. The context comes first; the framebuffer marks states dirty that ApplyFixedStates
// then applies; the program must be known before its uniforms. False means the draw must not
// happen, and what was applied until then stays valid.
bool NuGLDevice::PrepareDraw()
{
    if (!MakeCurrent())
        return false;
    if (m_Dirty & DirtyFramebuffer)
        BindFramebuffer();
    // CurrentLayout also refreshes m_Layout here, which the draw calls read directly once this
    // method has succeeded.
    if (!m_RenderTarget || !CurrentLayout().Valid)
        return false;
    if ((m_Dirty & DirtyKey) || !m_Program)
        BindProgram();
    if (!m_Program)
        return false;
    UploadUniforms();
    ApplyFixedStates();
    return BindVertexStreams(0);
}

// True when every vertex from first to last lies inside each stream the
// layout reads; OpenGL would read past the buffers otherwise.
static bool StreamsHold(const NuGLDeviceState& state, const NuGLVertexLayout& layout, int64_t first, int64_t last)
{
    // A negative base vertex can push the first vertex below zero: base -5 with lowest index 3
    // gives -2.
    if (first < 0)
        return false;
    for (int index = 0; layout.Elements[index].Stream != 0xFF; ++index) {
        const D3DVERTEXELEMENT9& element = layout.Elements[index];
        if (AttributeLocation(element) < 0)
            continue;
        const NuGLStreamSource& stream = state.Streams[element.Stream];
        if (!stream.Buffer)
            return false;
        // The end of the element in the last vertex, worked out in 64 bits so large counts cannot
        // wrap. With stride 20 and an 8-byte element at offset 12, last vertex 99 ends at 99 * 20
        // + 12 + 8 = 2000, so a buffer of 2000 bytes just holds it.
        const int64_t end = stream.Offset + last * stream.Stride + element.Offset + NuD3D9ElementSize(element.Type);
        if (end > static_cast<int64_t>(stream.Buffer->Size()))
            return false;
    }
    return true;
}

HRESULT NuGLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !m_InScene)
        return D3DERR_INVALIDCALL;
    // Nothing to draw and a lost device both count as success, but only after the arguments and
    // the scene were checked.
    if (primitiveCount == 0 || m_Loss != Loss::None)
        return D3D_OK;
    const UINT count = VertexCount(type, primitiveCount);
    // The last vertex is inclusive: a start of 10 and a count of 6 need vertices 10 to 15.
    // PrepareDraw has to stand first in the condition, because it refreshes the m_Layout that
    // StreamsHold reads.
    if (!PrepareDraw() || !StreamsHold(m_State, m_Layout, startVertex, static_cast<int64_t>(startVertex) + count - 1))
        return D3DERR_INVALIDCALL;
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    MarkRenderTargetDrawn();
    return D3D_OK;
}

// The caller's vertex range is not relied on: vertexCount is tested for zero only, and the real
// range is measured from the indices.
HRESULT NuGLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT vertexCount, UINT startIndex, UINT primitiveCount)
{
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !m_InScene || !m_State.Indices || vertexCount == 0)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || m_Loss != Loss::None)
        return D3D_OK;
    const UINT count = VertexCount(type, primitiveCount);
    const NuGLIndexBuffer& indices = *m_State.Indices;
    // Indices are 16 bits wide, so half the byte size is how many there are. A start of 30 and 10
    // list triangles need 60 indices, a buffer of at least 120 bytes. The sum is taken in 64 bits
    // so that a huge start cannot wrap past the test.
    if (static_cast<uint64_t>(startIndex) + count > indices.Size() / 2)
        return D3DERR_INVALIDCALL;
    if (!PrepareDraw())
        return D3DERR_INVALIDCALL;
    // The indices themselves are checked: a bad one would make OpenGL read
    // past the vertex buffers.
    const uint16_t* first = reinterpret_cast<const uint16_t*>(indices.Contents()) + startIndex;
    // The scan reads the buffer's contents on the CPU and takes time in proportion to the count.
    // The range is not empty, as a primitive count of zero has returned already, so dereferencing
    // the result is valid.
    const uint16_t highest = *std::max_element(first, first + count);
    const uint16_t lowest = *std::min_element(first, first + count);
    if (!StreamsHold(m_State, m_Layout, static_cast<int64_t>(baseVertexIndex) + lowest,
                     static_cast<int64_t>(baseVertexIndex) + highest))
        return D3DERR_INVALIDCALL;
    // The base vertex is added after an index is fetched, so the lowest and highest passed here
    // are those of the raw indices. The pointer argument is a byte offset into the bound index
    // buffer, two bytes per index: a start of 30 gives 60.
    glDrawRangeElementsBaseVertex(PrimitiveMode(type), lowest, highest, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                  reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2),
                                  baseVertexIndex);
    (void)minVertexIndex;
    // Reached only after a real draw; refused or empty calls leave the target unmarked.
    MarkRenderTargetDrawn();
    return D3D_OK;
}
