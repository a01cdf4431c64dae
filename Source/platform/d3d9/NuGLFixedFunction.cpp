/*
 * Turns Direct3D 9 fixed-function state into GLSL programs and keeps them for reuse.
 * NuGLBuildShaderKey condenses device state and vertex layout into a key, clearing what the
 * shaders would not read so that equivalent states share a program. NuGLProgramCache::Find looks
 * the key up and, on a miss, has VertexSource and FragmentSource write the two shaders, then
 * compiles, links and stores the result. The key decides the shape of the text, while matrices,
 * colours, lights and fog figures arrive as uniforms. The two sources must agree on the varyings
 * they declare, and the helpers return snippets that rely on local names set up in the generated
 * main functions.
 */
#include "NuGLFixedFunction.h"

#include "NuGLTexture.h"

#include <cstdio>
#include <cstring>

namespace {

using Key = NuGLShaderKey;

// Only these two operations take a third argument. ReadStages uses this and the next two tests to
// store zero for arguments an operation ignores, so a leftover state value does not produce a
// second key for the same shader.
bool ReadsArgument0(DWORD op)
{
    return op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP;
}

bool ReadsArgument1(DWORD op)
{
    return op != D3DTOP_SELECTARG2 && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
}

bool ReadsArgument2(DWORD op)
{
    return op != D3DTOP_SELECTARG1 && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
}

bool IsBumpOperation(uint8_t op)
{
    return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE;
}

// Types other than FLOAT1 to FLOAT3 count as four components, which makes CoordinateExpression
// pass the attribute through whole. Zero is never returned, because a size of zero in the key
// means that the set is absent.
uint8_t FloatCount(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 1;
    case D3DDECLTYPE_FLOAT2:
        return 2;
    case D3DDECLTYPE_FLOAT3:
        return 3;
    default:
        return 4;
    }
}

// Must run before ReadLighting and ReadFog, which look at the position kind and the colour inputs
// found here. An invalid layout adds no inputs and keeps the position kind chosen on the first
// line.
void ReadLayout(const NuGLVertexLayout& layout, Key& key)
{
    key.Position = layout.Pretransformed ? Key::Pretransformed : Key::Position3;
    // Stream 0xFF is the end marker of a Direct3D vertex declaration, so the walk relies on a
    // valid layout being terminated by it.
    for (int index = 0; layout.Valid && layout.Elements[index].Stream != 0xFF; ++index) {
        const D3DVERTEXELEMENT9& element = layout.Elements[index];
        switch (element.Usage) {
        case D3DDECLUSAGE_POSITION:
            if (element.UsageIndex == 0 && !layout.Pretransformed && element.Type == D3DDECLTYPE_FLOAT4)
                key.Position = Key::Position4;
            break;
        case D3DDECLUSAGE_POSITIONT:
            key.Position = Key::Pretransformed;
            break;
        case D3DDECLUSAGE_NORMAL:
            if (element.UsageIndex == 0)
                key.Inputs |= Key::HasNormal;
            break;
        case D3DDECLUSAGE_COLOR:
            if (element.UsageIndex == 0)
                key.Inputs |= Key::HasDiffuse;
            else if (element.UsageIndex == 1)
                key.Inputs |= Key::HasSpecular;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (element.UsageIndex < NuGLStageCount)
                key.TexCoordSizes[element.UsageIndex] = FloatCount(element.Type);
            break;
        default:
            break;
        }
    }
}

void ReadStages(const NuGLDeviceState& state, Key& key)
{
    for (UINT stage = 0; stage < NuGLStageCount; ++stage) {
        const DWORD* ts = state.StageStates[stage];
        const DWORD colorOp = ts[D3DTSS_COLOROP];
        // The first disabled stage ends the cascade, whatever the later ones hold. Those stay
        // zeroed in the key, which is how ActiveStageCount finds the end: D3DTOP_DISABLE itself is
        // 1 and is never stored as a ColorOp.
        if (colorOp == D3DTOP_DISABLE)
            break;
        Key::Stage& out = key.Stages[stage];
        out.ColorOp = static_cast<uint8_t>(colorOp);
        out.ColorArgs[0] = ReadsArgument0(colorOp) ? static_cast<uint8_t>(ts[D3DTSS_COLORARG0]) : 0;
        out.ColorArgs[1] = ReadsArgument1(colorOp) ? static_cast<uint8_t>(ts[D3DTSS_COLORARG1]) : 0;
        out.ColorArgs[2] = ReadsArgument2(colorOp) ? static_cast<uint8_t>(ts[D3DTSS_COLORARG2]) : 0;
        const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
        out.AlphaOp = static_cast<uint8_t>(alphaOp);
        // A disabled alpha operation keeps its arguments at zero, since FragmentSource then
        // carries the current alpha on without reading them.
        if (alphaOp != D3DTOP_DISABLE) {
            out.AlphaArgs[0] = ReadsArgument0(alphaOp) ? static_cast<uint8_t>(ts[D3DTSS_ALPHAARG0]) : 0;
            out.AlphaArgs[1] = ReadsArgument1(alphaOp) ? static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]) : 0;
            out.AlphaArgs[2] = ReadsArgument2(alphaOp) ? static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]) : 0;
        }
        // Without a texture the coordinate settings stay zero, as the stage samples nothing. The
        // operation above is still kept, because a stage may combine colours alone.
        const NuGLTextureStorage* texture = state.Textures[stage];
        if (!texture)
            continue;
        out.Texture = texture->IsCube() ? Key::TextureCube : Key::Texture2D;
        // The low half names the coordinate set and the high half the way coordinates are
        // generated: 0x00020001 gives set 1 and generation 2, the eye-space position.
        const DWORD coordinateIndex = ts[D3DTSS_TEXCOORDINDEX];
        out.CoordinateSet = static_cast<uint8_t>(coordinateIndex & 0xFFFF);
        out.CoordinateGeneration = static_cast<uint8_t>(coordinateIndex >> 16);
        // The low byte is the number of coordinates and D3DTTFF_PROJECTED is a flag above it:
        // 0x103 gives a count of 3 with projection. The count limits below also keep
        // FragmentSource's index into "xyzw" within the string.
        const DWORD transform = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        out.TransformCount = static_cast<uint8_t>(transform & 0xFF);
        // Dividing one coordinate by itself would mean nothing.
        out.Projected = (transform & D3DTTFF_PROJECTED) && out.TransformCount >= D3DTTFF_COUNT2 &&
                                out.TransformCount <= D3DTTFF_COUNT4
                            ? 1
                            : 0;
    }
}

void ReadLighting(const NuGLDeviceState& state, Key& key)
{
    const DWORD* rs = state.RenderStates;
    // Pretransformed vertices are never lit. Leaving early keeps the light types and material
    // sources zero, so they cannot split keys for unlit drawing.
    if (!rs[D3DRS_LIGHTING] || key.Position == Key::Pretransformed)
        return;
    key.Lighting = Key::Lit;
    if (rs[D3DRS_SPECULARENABLE])
        key.Lighting |= Key::SpecularLight;
    // Slots are packed: the key holds the type of the light in each active slot, not its Direct3D
    // index. With lights 2 and 5 enabled, slots 0 and 1 are filled. The uniform arrays have to use
    // the same slot order.
    for (UINT index = 0; index < state.EnabledLightCount; ++index)
        key.LightTypes[index] = static_cast<uint8_t>(state.Lights[state.EnabledLights[index]].Type);
    // This order, diffuse, specular, ambient, emissive, is the one in which VertexSource reads
    // MaterialSources. It differs from the order of the uMaterial slots, where ambient comes
    // before specular.
    const DWORD sourceStates[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
                                   D3DRS_AMBIENTMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
    for (int index = 0; index < 4; ++index) {
        DWORD source = rs[D3DRS_COLORVERTEX] ? rs[sourceStates[index]] : D3DMCS_MATERIAL;
        // A source the vertices lack falls back to the material.
        if ((source == D3DMCS_COLOR1 && !(key.Inputs & Key::HasDiffuse)) ||
            (source == D3DMCS_COLOR2 && !(key.Inputs & Key::HasSpecular)))
            source = D3DMCS_MATERIAL;
        key.MaterialSources[index] = static_cast<uint8_t>(source);
    }
}

void ReadFog(const NuGLDeviceState& state, Key& key)
{
    const DWORD* rs = state.RenderStates;
    if (!rs[D3DRS_FOGENABLE])
        return;
    key.FogEnabled = 1;
    key.TableFog = static_cast<uint8_t>(rs[D3DRS_FOGTABLEMODE]);
    // Table fog wins over vertex fog. VertexFog then stays zero, and the fragment shader works out
    // the factor for each pixel.
    if (key.TableFog != D3DFOG_NONE)
        return;
    // Pretransformed vertices, and vertex fog mode NONE, carry their fog
    // factor in the specular colour's alpha.
    if (key.Position == Key::Pretransformed || rs[D3DRS_FOGVERTEXMODE] == D3DFOG_NONE)
        key.VertexFog = Key::FogFromSpecularAlpha;
    else
        key.VertexFog = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE] | (rs[D3DRS_RANGEFOGENABLE] ? Key::RangeFog : 0));
}

// Clears the inputs and settings that nothing reads.
void Normalize(const NuGLDeviceState& state, Key& key)
{
    // Lighting needs normals, and so do two of the coordinate generators found in the loop below.
    // Runs last in NuGLBuildShaderKey because it weighs the position, lighting and stages
    // together.
    bool needsNormal = (key.Lighting & Key::Lit) != 0;
    // The viewer's position shapes specular highlights and reflection
    // vectors, lit or not.
    bool needsViewer = (key.Lighting & Key::SpecularLight) != 0;
    // One bit for each coordinate set that a sampled stage reads. If two stages both read set 0,
    // the mask is 1 and the sizes of the other sets are cleared, so unused vertex data makes no
    // new shader.
    uint8_t usedSets = 0;
    for (const Key::Stage& stage : key.Stages) {
        if (stage.Texture == Key::NoTexture)
            continue;
        if (stage.CoordinateGeneration == 0 && stage.CoordinateSet < NuGLStageCount)
            usedSets |= static_cast<uint8_t>(1u << stage.CoordinateSet);
        if (stage.CoordinateGeneration == 1 || stage.CoordinateGeneration == 3)
            needsNormal = true;
        if (stage.CoordinateGeneration == 3)
            needsViewer = true;
    }
    // The flag may be set while Lit is not, for a reflection map on unlit geometry. Code that asks
    // whether lighting is on must therefore test the Lit bit, not whether the field is zero.
    if (needsViewer && state.RenderStates[D3DRS_LOCALVIEWER] && key.Position != Key::Pretransformed)
        key.Lighting |= Key::LocalViewer;
    for (UINT set = 0; set < NuGLStageCount; ++set)
        if (!(usedSets & (1u << set)))
            key.TexCoordSizes[set] = 0;
    if (key.Position == Key::Pretransformed)
        needsNormal = false;
    // The normalize setting enters the key only when a normal is used. Otherwise toggling
    // D3DRS_NORMALIZENORMALS would build a second, identical program.
    if (!needsNormal)
        key.Inputs &= static_cast<uint8_t>(~Key::HasNormal);
    else if (state.RenderStates[D3DRS_NORMALIZENORMALS])
        key.Lighting |= Key::Normalize;
}

// Gathers shader text a line at a time. The line ends matter to GLSL, whose #version directive
// must stand on a line of its own.
class Source
{
public:
    void Line(const std::string& text) { m_Text += text + "\n"; }
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

std::string Number(unsigned value)
{
    return std::to_string(value);
}

// Returns an unclamped GLSL expression, so callers clamp it. In uFogParameters, x is the start, y
// the end and z the density. The distance text may be pasted in twice, as for EXP2: with density
// 0.1 and distance 10 that gives exp(-1), about 0.37. An unknown mode gives 1.0, no fog.
std::string FogFactorExpression(unsigned mode, const std::string& distance)
{
    switch (mode) {
    case D3DFOG_EXP:
        return "exp(-uFogParameters.z * " + distance + ")";
    case D3DFOG_EXP2:
        return "exp(-(uFogParameters.z * " + distance + ") * (uFogParameters.z * " + distance + "))";
    case D3DFOG_LINEAR:
        return "LinearFog(" + distance + ")";
    default:
        return "1.0";
    }
}

// Goes into both shaders, since vertex fog and table fog may each be linear. With start 10 and end
// 20, distance 15 gives 0.5. Equal start and end would divide by zero, so fog then becomes a step
// at the end distance.
const char* linearFogFunction = "float LinearFog(float d) {\n"
                                "    float span = uFogParameters.y - uFogParameters.x;\n"
                                "    return span != 0.0 ? (uFogParameters.y - d) / span : (d < uFogParameters.y ? 1.0 : 0.0);\n"
                                "}";

// Shared by both sources so that the two colour varyings are declared alike. Flat shading gives
// the whole triangle the colour of one vertex instead of blending three.
std::string InterpolationQualifier(const Key& key)
{
    return key.Flat ? "flat " : "";
}

// The names returned are locals of the vertex main, which exist even when the vertices lack the
// colour. The index applies only to the material case.
std::string MaterialSource(uint8_t source, int materialIndex)
{
    if (source == D3DMCS_COLOR1)
        return "inDiffuse";
    if (source == D3DMCS_COLOR2)
        return "inSpecular";
    return "uMaterial[" + Number(materialIndex) + "]";
}

// Writes one light's share as a braced block, so that L, k, D and the rest can be declared again
// for the next light. The block expects eye, N, toEye and the three running sums to be declared
// before it. A type that is neither directional nor spot is treated as a point light.
void EmitLight(Source& source, const Key& key, unsigned index)
{
    const std::string i = Number(index);
    const uint8_t type = key.LightTypes[index];
    source.Line("    {");
    source.Line("        vec3 L;");
    source.Line("        float k = 1.0;");
    if (type == D3DLIGHT_DIRECTIONAL) {
        // L points from the surface to the light, hence the minus sign on the direction in which
        // the light shines.
        source.Line("        L = -uLightDirection[" + i + "];");
    } else {
        source.Line("        vec3 D = uLightPosition[" + i + "] - eye;");
        source.Line("        float d = length(D);");
        // A vertex exactly at the light has no direction to it; a fixed vector avoids a division
        // by zero.
        source.Line("        L = d > 0.0 ? D / d : vec3(0.0, 0.0, 1.0);");
        source.Line("        vec4 a = uLightAttenuation[" + i + "];");
        // The attenuation vector holds the constant, linear and quadratic terms, with the range in
        // w. For (1, 0, 0.25, 10), distance 2 gives 1 / (1 + 1) = 0.5, and distance 11 lies beyond
        // the range and gives 0.
        source.Line("        k = d > a.w ? 0.0 : 1.0 / (a.x + a.y * d + a.z * d * d);");
        if (type == D3DLIGHT_SPOT)
            source.Line("        k *= SpotFactor(L, uLightDirection[" + i + "], uLightSpot[" + i + "]);");
    }
    // Ambient light is added before the N·L test, so surfaces that face away from the light still
    // receive it.
    source.Line("        ambient += k * uLightAmbient[" + i + "].rgb;");
    source.Line("        float NdotL = dot(N, L);");
    source.Line("        if (NdotL > 0.0) {");
    source.Line("            diffuse += k * NdotL * uLightDiffuse[" + i + "].rgb;");
    if (key.Lighting & Key::SpecularLight) {
        source.Line("            vec3 H = L + toEye;");
        // The half vector vanishes when the light lies exactly opposite the viewer, and
        // normalizing zero is undefined, so N stands in. The test on NdotH below likewise keeps
        // pow away from a base of zero or less.
        source.Line("            H = dot(H, H) > 0.0 ? normalize(H) : N;");
        source.Line("            float NdotH = dot(N, H);");
        source.Line("            if (NdotH > 0.0)");
        source.Line("                specular += k * pow(NdotH, uPower) * uLightSpecular[" + i + "].rgb;");
    }
    source.Line("        }");
    source.Line("    }");
}

// Yields a four-component coordinate for VertexSource to assign. Generated coordinates use N, eye
// and incident, so they must be written after those locals.
std::string CoordinateExpression(const Key& key, const Key::Stage& stage)
{
    switch (stage.CoordinateGeneration) {
    case 1:
        return "vec4(N, 1.0)";
    case 2:
        return "vec4(eye, 1.0)";
    case 3:
        return "vec4(reflect(incident, N), 1.0)";
    default:
        break;
    }
    // Checked before TexCoordSizes is indexed, as the set number comes from application state and
    // may exceed the array.
    if (stage.CoordinateSet >= NuGLStageCount)
        return "vec4(0.0, 0.0, 1.0, 0.0)";
    const std::string input = "aTexCoord" + Number(stage.CoordinateSet);
    // Fewer than four coordinates are completed so that a texture matrix's
    // third row translates two-component coordinates.
    switch (key.TexCoordSizes[stage.CoordinateSet]) {
    case 0:
        return "vec4(0.0, 0.0, 1.0, 0.0)";
    case 1:
        return "vec4(" + input + ".x, 1.0, 0.0, 0.0)";
    // A pair (u, v) becomes (u, v, 1, 0), so a texture matrix whose third row begins with 0.25
    // moves u by 0.25. A single coordinate gets its 1 in second place, so there the second row
    // translates.
    case 2:
        return "vec4(" + input + ".xy, 1.0, 0.0)";
    case 3:
        return "vec4(" + input + ".xyz, 1.0)";
    default:
        return input;
    }
}

// Names refer to locals of the fragment main, with tN as the stage's texel. Sources not listed
// read the current colour. A zeroed argument is D3DTA_DIFFUSE and so still yields a valid name.
std::string ArgumentExpression(uint8_t argument, unsigned stage)
{
    std::string base;
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = "current";
        break;
    case D3DTA_TEXTURE:
        base = "t" + Number(stage);
        break;
    case D3DTA_TFACTOR:
        base = "tfactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    default:
        base = "current";
        break;
    }
    // Replication comes before the complement, and each step wraps the text so that a suffix such
    // as .rgb applies to all of it. At stage 0, texture with both modifiers (0x32) becomes
    // (vec4(1.0) - vec4(t0.a)).
    if (argument & D3DTA_ALPHAREPLICATE)
        base = "vec4(" + base + ".a)";
    if (argument & D3DTA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base;
}

// Builds the GLSL for one colour or alpha operation. Results are neither clamped nor put in
// brackets; FragmentSource does both where needed. Bump operations reach the default and pass the
// current colour on, as their effect lies in the next stage's coordinates.
std::string OperationExpression(uint8_t op, const uint8_t (&arguments)[3], unsigned stage, bool nextSampled)
{
    const std::string a0 = ArgumentExpression(arguments[0], stage);
    const std::string a1 = ArgumentExpression(arguments[1], stage);
    const std::string a2 = ArgumentExpression(arguments[2], stage);
    const std::string texture = "t" + Number(stage);
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X:
        return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // In mix the second value wins as the weight nears 1, so argument 2 goes first: a diffuse
    // alpha of 1 gives argument 1 alone, and 0 gives argument 2.
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", " + texture + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", tfactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - " + texture + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    // The next stage's texel is declared only if that stage is active, so after the last stage the
    // multiplication is dropped; otherwise the shader would name an undeclared variable.
    case D3DTOP_PREMODULATE:
        return nextSampled ? a1 + " * t" + Number(stage + 1) : a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return a1 + " * " + a2 + " + vec4(" + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a)";
    // The factor 4 stands for expanding both inputs from 0..1 to -1..1. Two inputs of (0.5, 0.5,
    // 1.0) give 4 * 0.25 = 1. The scalar fills all four components, and FragmentSource takes its
    // alpha from here too.
    case D3DTOP_DOTPRODUCT3:
        return "vec4(clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        return "current";
    }
}

// Null means that no comparison is to be written. That covers zero, for a disabled test, and also
// D3DCMP_NEVER, which the caller must handle first.
const char* CompareOperator(uint8_t function)
{
    switch (function) {
    case D3DCMP_LESS:
        return "<";
    case D3DCMP_EQUAL:
        return "==";
    case D3DCMP_LESSEQUAL:
        return "<=";
    case D3DCMP_GREATER:
        return ">";
    case D3DCMP_NOTEQUAL:
        return "!=";
    case D3DCMP_GREATEREQUAL:
        return ">=";
    default:
        return nullptr;
    }
}

// Returns 0 both for an empty mask and for plane 0 alone, so callers test the mask first. Mask
// 0b101 gives 2, for an array of three clip distances.
unsigned HighestClipPlane(const Key& key)
{
    unsigned highest = 0;
    for (unsigned plane = 0; plane < NuGLClipPlaneCount; ++plane)
        if (key.ClipPlanes & (1u << plane))
            highest = plane;
    return highest;
}

unsigned ActiveStageCount(const Key& key)
{
    unsigned count = 0;
    while (count < NuGLStageCount && key.Stages[count].ColorOp != 0)
        ++count;
    return count;
}

// Returns 0 on failure, with the shader object already deleted and the log and source printed. The
// caller owns a shader that is returned.
GLuint CompileShader(GLenum type, const std::string& text)
{
    GLuint shader = glCreateShader(type);
    const char* sources[] = {text.c_str()};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        // The zeroed buffer and the size less one leave a terminator in place even if OpenGL
        // writes no log.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        std::fprintf(stderr, "NuD3D9: fixed-function shader does not compile: %s\n%s\n", log, text.c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A uniform that the linked program does not use gets location -1, which the glUniform calls
// ignore, so uploads need not know which settings shaped the shader. For an array, the plain name
// gives the location of its first element.
void ReadLocations(NuGLProgram& program)
{
    const GLuint name = program.Name;
    program.WorldView = glGetUniformLocation(name, "uWorldView");
    program.Projection = glGetUniformLocation(name, "uProjection");
    program.World = glGetUniformLocation(name, "uWorld");
    program.NormalMatrix = glGetUniformLocation(name, "uNormalMatrix");
    program.Viewport = glGetUniformLocation(name, "uViewport");
    program.DepthRange = glGetUniformLocation(name, "uDepthRange");
    program.ClipPlanes = glGetUniformLocation(name, "uClipPlanes");
    program.TextureMatrices = glGetUniformLocation(name, "uTextureMatrices");
    program.Material = glGetUniformLocation(name, "uMaterial");
    program.Power = glGetUniformLocation(name, "uPower");
    program.Ambient = glGetUniformLocation(name, "uAmbient");
    program.LightDiffuse = glGetUniformLocation(name, "uLightDiffuse");
    program.LightSpecular = glGetUniformLocation(name, "uLightSpecular");
    program.LightAmbient = glGetUniformLocation(name, "uLightAmbient");
    program.LightPosition = glGetUniformLocation(name, "uLightPosition");
    program.LightDirection = glGetUniformLocation(name, "uLightDirection");
    program.LightAttenuation = glGetUniformLocation(name, "uLightAttenuation");
    program.LightSpot = glGetUniformLocation(name, "uLightSpot");
    program.FogParameters = glGetUniformLocation(name, "uFogParameters");
    program.FogColor = glGetUniformLocation(name, "uFogColor");
    program.TextureFactor = glGetUniformLocation(name, "uTextureFactor");
    program.BumpMatrices = glGetUniformLocation(name, "uBumpMatrices");
    program.BumpLuminance = glGetUniformLocation(name, "uBumpLuminance");
    program.AlphaReference = glGetUniformLocation(name, "uAlphaReference");
    // Sampler N reads texture unit N. The value is stored in the program, so setting it once after
    // linking is enough, and glProgramUniform1i does not disturb the program in use.
    for (unsigned stage = 0; stage < NuGLStageCount; ++stage) {
        const GLint sampler = glGetUniformLocation(name, ("uTexture" + Number(stage)).c_str());
        if (sampler >= 0)
            glProgramUniform1i(name, sampler, static_cast<GLint>(stage));
    }
}

} // namespace

// Compares raw bytes, padding included, so keys must be zeroed before they are filled, as
// NuGLBuildShaderKey does. A key built another way could differ from an equal one.
bool NuGLShaderKey::operator==(const NuGLShaderKey& other) const
{
    return std::memcmp(this, &other, sizeof(NuGLShaderKey)) == 0;
}

size_t NuGLShaderKeyHash::operator()(const NuGLShaderKey& key) const
{
    // Only whole 8-byte words are hashed. Bytes left over in a key of another size would still be
    // compared by operator==, so lookups would stay right but collide more.
    uint64_t words[sizeof(NuGLShaderKey) / 8];
    std::memcpy(words, &key, sizeof(words));
    uint64_t hash = 14695981039346656037ull;
    for (uint64_t word : words) {
        hash ^= word;
        hash *= 1099511628211ull;
        // Multiplication carries changes only towards the high bits; the shift folds them back
        // into the low bits, which matter when the hash is reduced to a bucket.
        hash ^= hash >> 29;
    }
    return static_cast<size_t>(hash);
}

// The order of the steps matters: the layout comes first because lighting and fog depend on it,
// and Normalize comes last because it prunes what the others gathered.
NuGLShaderKey NuGLBuildShaderKey(const NuGLDeviceState& state, const NuGLVertexLayout& layout)
{
    NuGLShaderKey key;
    std::memset(&key, 0, sizeof(key));
    ReadLayout(layout, key);
    ReadLighting(state, key);
    ReadFog(state, key);
    ReadStages(state, key);
    const DWORD* rs = state.RenderStates;
    key.Flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
    // A test that always passes is stored as zero, the same as no test, so both share one program.
    // The reference value is a uniform and stays out of the key.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
        key.AlphaTest = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
    // Independent of lighting: unlit vertices may carry a specular colour of their own, which is
    // added in the same way.
    key.SpecularAdd = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    // User clip planes cut transformed vertices only.
    if (key.Position != Key::Pretransformed)
        key.ClipPlanes = static_cast<uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & ((1u << NuGLClipPlaneCount) - 1));
    Normalize(state, key);
    return key;
}

// Writes the vertex shader: inputs, uniforms, then a main that finds the position, colours, fog
// and coordinates in that order. Both position branches declare eye and N, so that the text after
// them works for either.
std::string NuGLProgramCache::VertexSource(const NuGLShaderKey& key)
{
    Source source;
    const bool pretransformed = key.Position == Key::Pretransformed;
    const bool lit = (key.Lighting & Key::Lit) != 0;
    const unsigned stages = ActiveStageCount(key);
    source.Line("#version 450 core");
    source.Line("layout(location = 0) in vec4 aPosition;");
    if (key.Inputs & Key::HasNormal)
        source.Line("layout(location = 1) in vec3 aNormal;");
    if (key.Inputs & Key::HasDiffuse)
        source.Line("layout(location = 2) in vec4 aDiffuse;");
    if (key.Inputs & Key::HasSpecular)
        source.Line("layout(location = 3) in vec4 aSpecular;");
    // Attribute locations are fixed: 0 position, 1 normal, 2 diffuse, 3 specular, and 4 upwards
    // for the coordinate sets. The vertex array setup must use the same numbers. Narrower
    // coordinates may feed a vec4, as OpenGL fills in the rest.
    for (unsigned set = 0; set < NuGLStageCount; ++set)
        if (key.TexCoordSizes[set])
            source.Line("layout(location = " + Number(4 + set) + ") in vec4 aTexCoord" + Number(set) + ";");
    source.Line("uniform mat4 uWorldView;");
    source.Line("uniform mat4 uProjection;");
    source.Line("uniform mat4 uWorld;");
    source.Line("uniform mat3 uNormalMatrix;");
    source.Line("uniform vec4 uViewport;");
    source.Line("uniform vec2 uDepthRange;");
    // Array sizes here are literals, while the loops run to NuGLStageCount, NuGLActiveLightCount
    // and NuGLClipPlaneCount. If one of those constants changes, the sizes in both sources must
    // follow.
    source.Line("uniform vec4 uClipPlanes[6];");
    source.Line("uniform mat4 uTextureMatrices[8];");
    source.Line("uniform vec4 uMaterial[4];");
    source.Line("uniform float uPower;");
    source.Line("uniform vec4 uAmbient;");
    source.Line("uniform vec4 uLightDiffuse[8];");
    source.Line("uniform vec4 uLightSpecular[8];");
    source.Line("uniform vec4 uLightAmbient[8];");
    source.Line("uniform vec3 uLightPosition[8];");
    source.Line("uniform vec3 uLightDirection[8];");
    source.Line("uniform vec4 uLightAttenuation[8];");
    source.Line("uniform vec3 uLightSpot[8];");
    source.Line("uniform vec4 uFogParameters;");
    source.Line(InterpolationQualifier(key) + "out vec4 vDiffuse;");
    source.Line(InterpolationQualifier(key) + "out vec4 vSpecular;");
    // Only sampled stages get a varying. FragmentSource uses the same test, and the two must stay
    // in step or the program will not link.
    for (unsigned stage = 0; stage < stages; ++stage)
        if (key.Stages[stage].Texture)
            source.Line("out vec4 vTexCoord" + Number(stage) + ";");
    source.Line("out float vFog;");
    // Depth after the divide by w is linear across the screen, so it is interpolated without
    // perspective correction. The eye-space w below needs the normal, corrected interpolation.
    source.Line("noperspective out float vDepthZ;");
    source.Line("out float vEyeW;");
    if (key.ClipPlanes)
        source.Line("out float gl_ClipDistance[" + Number(HighestClipPlane(key) + 1) + "];");
    source.Line(linearFogFunction);
    // spot.x and spot.y are the cosines of the inner and outer cone, spot.z the falloff. With 0.9,
    // 0.5 and falloff 1, a cosine of 0.7 gives 0.5. Equal cones never reach the division, because
    // one of the two returns catches each value.
    source.Line("float SpotFactor(vec3 toLight, vec3 direction, vec3 spot) {");
    source.Line("    float rho = dot(-toLight, direction);");
    source.Line("    if (rho > spot.x) return 1.0;");
    source.Line("    if (rho <= spot.y) return 0.0;");
    source.Line("    return pow(max((rho - spot.y) / (spot.x - spot.y), 0.0), spot.z);");
    source.Line("}");
    source.Line("void main() {");
    // Vertices without colours count as white diffuse and black specular, the latter with an alpha
    // of zero, which the fog code below has to allow for.
    source.Line(std::string("    vec4 inDiffuse = ") + (key.Inputs & Key::HasDiffuse ? "aDiffuse;" : "vec4(1.0);"));
    source.Line(std::string("    vec4 inSpecular = ") + (key.Inputs & Key::HasSpecular ? "aSpecular;" : "vec4(0.0);"));
    // Direct3D's pixel centres lie on whole coordinates, OpenGL's half a
    // pixel right and down. The shift falls short by 1/256 of a pixel
    // (OpenGL's sub-pixel step): downwards because OpenGL's fill rule takes
    // the lower of two rows an edge passes between, Direct3D's the upper one;
    // both ways so that a pixel whose centre lies on a texel's edge, as in a
    // quad drawn one texel a pixel from whole coordinates, takes the texel
    // after the edge, as Direct3D's exact interpolation does.
    if (pretransformed) {
        // The depth of pretransformed vertices goes straight to the depth buffer.
        source.Line("    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;");
        // 0.49609375 is 1/2 - 1/256. Subtracting the viewport origin makes the position relative
        // to the viewport, whose size is in zw.
        source.Line("    vec2 pixel = aPosition.xy + vec2(0.49609375, 0.49609375) - uViewport.xy;");
        // Maps pixels to -1..1 and flips y, which grows downwards in Direct3D. In a viewport 640
        // wide at the origin, x = 320 gives 320.49609375 * 2 / 640 - 1, about 0.00155, the
        // half-pixel shift.
        source.Line("    vec2 ndc = vec2(pixel.x * 2.0 / uViewport.z - 1.0, 1.0 - pixel.y * 2.0 / uViewport.w);");
        source.Line("    float span = uDepthRange.y - uDepthRange.x;");
        // Takes the viewport's depth range out again, since OpenGL applies it after this shader.
        // With a range of 0.5 to 1, z = 0.75 becomes 0.5. An empty range would divide by zero and
        // gives 0.
        source.Line("    float z = span != 0.0 ? (aPosition.z - uDepthRange.x) / span : 0.0;");
        // The vertex holds 1/w, so 0.25 there means w = 4. Multiplying by w cancels the hardware's
        // divide and leaves the screen position as it was, while w still gives perspective-correct
        // texturing.
        source.Line("    gl_Position = vec4(ndc * w, z * w, w);");
        source.Line("    vDepthZ = aPosition.z;");
        source.Line("    vEyeW = w;");
        source.Line("    vec3 eye = vec3(0.0);");
        source.Line("    vec3 N = vec3(0.0);");
    } else {
        source.Line(std::string("    vec4 position = ") +
                    (key.Position == Key::Position4 ? "aPosition;" : "vec4(aPosition.xyz, 1.0);"));
        source.Line("    vec4 eye4 = uWorldView * position;");
        source.Line("    vec3 eye = eye4.xyz;");
        source.Line("    vec4 clip = uProjection * eye4;");
        // The same shift as for pretransformed vertices: 0.9921875 is twice 0.49609375, because
        // the viewport spans two units. It is scaled by clip.w since the divide is still to come,
        // and subtracted for y, which points up here.
        source.Line("    gl_Position = vec4(clip.x + 0.9921875 * clip.w / uViewport.z, clip.y - 0.9921875 * clip.w / uViewport.w, clip.zw);");
        source.Line("    vDepthZ = clip.w != 0.0 ? clip.z / clip.w : 0.0;");
        source.Line("    vEyeW = clip.w;");
        source.Line("    vec4 worldPosition = uWorld * position;");
        // Planes are tested in world space. The loop ends once no higher bit is set, so it writes
        // each element up to the highest plane. Gaps get 1.0, as a positive distance never clips
        // and an unwritten one would be undefined.
        for (unsigned plane = 0; key.ClipPlanes >> plane; ++plane)
            source.Line("    gl_ClipDistance[" + Number(plane) + "] = " +
                        (key.ClipPlanes & (1u << plane) ? "dot(uClipPlanes[" + Number(plane) + "], worldPosition);" : "1.0;"));
        source.Line(std::string("    vec3 N = ") + (key.Inputs & Key::HasNormal ? "uNormalMatrix * aNormal;" : "vec3(0.0);"));
        // Scaling in the world matrix changes the length of normals and with it the brightness. A
        // zero normal is left alone, because normalizing it is undefined.
        if (key.Lighting & Key::Normalize)
            source.Line("    if (dot(N, N) > 0.0) N = normalize(N);");
    }
    // Direct3D's camera looks along +z: the vector to a local viewer tends to
    // (0, 0, -1) as points recede, and the non-local viewer is that limit,
    // for highlights and reflections alike.
    if (key.Lighting & Key::LocalViewer)
        source.Line("    vec3 toEye = dot(eye, eye) > 0.0 ? normalize(-eye) : vec3(0.0, 0.0, -1.0);");
    else
        source.Line("    vec3 toEye = vec3(0.0, 0.0, -1.0);");
    source.Line("    vec3 incident = -toEye;");
    if (lit) {
        // The first index picks the source in the key's order, the second the slot in uMaterial.
        // Specular and ambient cross over (1 with 2, and 2 with 1), so the pairs must not be
        // tidied into equal numbers.
        source.Line("    vec4 Cd = " + MaterialSource(key.MaterialSources[0], 0) + ";");
        source.Line("    vec4 Cs = " + MaterialSource(key.MaterialSources[1], 2) + ";");
        source.Line("    vec4 Ca = " + MaterialSource(key.MaterialSources[2], 1) + ";");
        source.Line("    vec4 Ce = " + MaterialSource(key.MaterialSources[3], 3) + ";");
        source.Line("    vec3 ambient = vec3(0.0);");
        source.Line("    vec3 diffuse = vec3(0.0);");
        source.Line("    vec3 specular = vec3(0.0);");
        // A type of zero marks an empty slot, since Direct3D's light types start at 1.
        for (unsigned light = 0; light < NuGLActiveLightCount; ++light)
            if (key.LightTypes[light])
                EmitLight(source, key, light);
        // Alpha comes from the diffuse source alone; lights do not change it. With no emission,
        // ambient material 0.5 under global ambient 0.2 and white diffuse lit by 0.6 give 0.1 +
        // 0.6 = 0.7.
        source.Line("    vDiffuse = clamp(vec4(Ce.rgb + Ca.rgb * (uAmbient.rgb + ambient) + Cd.rgb * diffuse, Cd.a), 0.0, 1.0);");
        source.Line("    vSpecular = clamp(vec4(Cs.rgb * specular, Cs.a), 0.0, 1.0);");
    } else {
        source.Line("    vDiffuse = inDiffuse;");
        source.Line("    vSpecular = inSpecular;");
    }
    // Reads the vertex's own specular alpha, not the lit vSpecular. Where the vertices have no
    // specular colour, the default alpha of 0 would mean full fog, so the second line overrides it
    // with no fog.
    if (key.VertexFog == Key::FogFromSpecularAlpha) {
        source.Line("    vFog = inSpecular.a;");
        if (!(key.Inputs & Key::HasSpecular))
            source.Line("    vFog = 1.0;");
    } else if (key.VertexFog != 0) {
        // Range fog uses the true distance, plain fog only the depth: a vertex at (3, 0, 4) is 5
        // or 4 away. The mask of 3 below strips the RangeFog flag from the mode.
        const std::string distance = key.VertexFog & Key::RangeFog ? "length(eye)" : "abs(eye.z)";
        // The factor is clamped at each vertex and interpolated clamped.
        source.Line("    vFog = clamp(" + FogFactorExpression(key.VertexFog & 3u, distance) + ", 0.0, 1.0);");
    } else {
        source.Line("    vFog = 1.0;");
    }
    for (unsigned stage = 0; stage < stages; ++stage) {
        const Key::Stage& settings = key.Stages[stage];
        if (!settings.Texture)
            continue;
        const std::string name = "vTexCoord" + Number(stage);
        source.Line("    " + name + " = " + CoordinateExpression(key, settings) + ";");
        // Whatever the count, the whole matrix is applied; beyond that, the count only chooses the
        // divisor for projection in FragmentSource.
        if (settings.TransformCount)
            source.Line("    " + name + " = uTextureMatrices[" + Number(stage) + "] * " + name + ";");
    }
    source.Line("}");
    return source.Text();
}

// Writes the fragment shader as two passes over the stages, sampling then combining, followed by
// specular, fog and the alpha test in that order. Varyings and their qualifiers must match those
// in VertexSource.
std::string NuGLProgramCache::FragmentSource(const NuGLShaderKey& key)
{
    Source source;
    const unsigned stages = ActiveStageCount(key);
    source.Line("#version 450 core");
    source.Line(InterpolationQualifier(key) + "in vec4 vDiffuse;");
    source.Line(InterpolationQualifier(key) + "in vec4 vSpecular;");
    for (unsigned stage = 0; stage < stages; ++stage) {
        const uint8_t texture = key.Stages[stage].Texture;
        if (!texture)
            continue;
        source.Line("in vec4 vTexCoord" + Number(stage) + ";");
        source.Line(std::string("uniform ") + (texture == Key::TextureCube ? "samplerCube" : "sampler2D") +
                    " uTexture" + Number(stage) + ";");
    }
    source.Line("in float vFog;");
    source.Line("noperspective in float vDepthZ;");
    source.Line("in float vEyeW;");
    source.Line("uniform vec4 uTextureFactor;");
    source.Line("uniform vec4 uBumpMatrices[8];");
    source.Line("uniform vec2 uBumpLuminance[8];");
    source.Line("uniform vec4 uFogColor;");
    source.Line("uniform vec4 uFogParameters;");
    source.Line("uniform float uAlphaReference;");
    source.Line("layout(location = 0) out vec4 oColor;");
    source.Line(linearFogFunction);
    source.Line("void main() {");
    source.Line("    vec4 diffuse = vDiffuse;");
    source.Line("    vec4 specular = vSpecular;");
    source.Line("    vec4 tfactor = uTextureFactor;");
    // The first stage has no predecessor, so its current colour is the diffuse one. With no active
    // stages this is also the result before specular and fog.
    source.Line("    vec4 current = diffuse;");
    // Every texture is read first: a bump-mapping stage moves the next
    // stage's coordinates, and PREMODULATE reads the next stage's texture.
    for (unsigned stage = 0; stage < stages; ++stage) {
        const Key::Stage& settings = key.Stages[stage];
        const std::string s = Number(stage);
        // Bump offsets reach only the following stage and only a 2D texture; cube lookups ignore
        // them. The variable named here was declared in the previous round of this loop.
        const bool bumped = stage > 0 && IsBumpOperation(key.Stages[stage - 1].ColorOp);
        const std::string offset = bumped ? " + bump" + Number(stage - 1) : "";
        // For stage 0 with count 3 and projection, the text becomes (vTexCoord0 / vTexCoord0.z). A
        // bump offset is added after this division, so it is not scaled by it.
        std::string coordinates = "vTexCoord" + s;
        // Projected coordinates are divided at each pixel, after interpolation.
        if (settings.Projected)
            coordinates = "(" + coordinates + " / vTexCoord" + s + "." + "xyzw"[settings.TransformCount - 1] + ")";
        // A stage without a texture still declares its texel, as opaque white, because the stage's
        // own operation or the previous stage's PREMODULATE may name it.
        if (settings.Texture == Key::Texture2D)
            source.Line("    vec4 t" + s + " = texture(uTexture" + s + ", " + coordinates + ".xy" + offset + ");");
        else if (settings.Texture == Key::TextureCube)
            source.Line("    vec4 t" + s + " = texture(uTexture" + s + ", " + coordinates + ".xyz);");
        else
            source.Line("    vec4 t" + s + " = vec4(1.0);");
        if (bumped && key.Stages[stage - 1].ColorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            source.Line("    t" + s + ".rgb *= luminance" + Number(stage - 1) + ";");
        // The texel's red and green go through a 2x2 matrix stored as one vec4. With (0.1, 0, 0,
        // 0.2), a texel of 0.5 and 0.25 gives an offset of (0.05, 0.05). Blue, scaled and offset,
        // is the brightness applied to the next texel.
        if (IsBumpOperation(settings.ColorOp)) {
            source.Line("    vec2 bump" + s + " = vec2(uBumpMatrices[" + s + "].x * t" + s + ".r + uBumpMatrices[" + s +
                        "].z * t" + s + ".g, uBumpMatrices[" + s + "].y * t" + s + ".r + uBumpMatrices[" + s +
                        "].w * t" + s + ".g);");
            source.Line("    float luminance" + s + " = clamp(t" + s + ".b * uBumpLuminance[" + s + "].x + uBumpLuminance[" +
                        s + "].y, 0.0, 1.0);");
        }
    }
    for (unsigned stage = 0; stage < stages; ++stage) {
        const Key::Stage& settings = key.Stages[stage];
        const bool nextSampled = stage + 1 < stages;
        // The braces let each stage declare its own c and a. Both are computed before current is
        // replaced, so the alpha operation still sees the previous stage's colour.
        source.Line("    {");
        source.Line("        vec4 c = " + OperationExpression(settings.ColorOp, settings.ColorArgs, stage, nextSampled) + ";");
        // The dot product supplies alpha as well, so the stage's alpha operation is ignored here.
        if (settings.ColorOp == D3DTOP_DOTPRODUCT3)
            source.Line("        float a = c.a;");
        else if (settings.AlphaOp == D3DTOP_DISABLE || IsBumpOperation(settings.AlphaOp))
            source.Line("        float a = current.a;");
        else
            source.Line("        float a = (" + OperationExpression(settings.AlphaOp, settings.AlphaArgs, stage, nextSampled) +
                        ").a;");
        // Each stage clamps before the next one reads it: MODULATE4X of 0.8 and 0.8 is 2.56 and
        // goes on as 1.0. Clamping only at the end would change later subtractions and blends.
        source.Line("        current = clamp(vec4(c.rgb, a), 0.0, 1.0);");
        source.Line("    }");
    }
    if (key.SpecularAdd)
        source.Line("    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);");
    if (key.FogEnabled) {
        // Table fog is worked out at each pixel, from eye-space w if uFogParameters.w is above 0.5
        // and from depth otherwise. Vertex fog arrives already clamped in vFog.
        if (key.TableFog)
            source.Line("    float f = " + FogFactorExpression(key.TableFog, "(uFogParameters.w > 0.5 ? vEyeW : vDepthZ)") + ";");
        else
            source.Line("    float f = vFog;");
        // A factor of 1 keeps the colour and 0 gives pure fog. Alpha is left alone, so the alpha
        // test below sees the unfogged value.
        source.Line("    current.rgb = mix(uFogColor.rgb, current.rgb, clamp(f, 0.0, 1.0));");
    }
    // NEVER must be caught before CompareOperator, whose null answer for it would otherwise mean
    // no test at all.
    if (key.AlphaTest == D3DCMP_NEVER) {
        source.Line("    discard;");
    } else if (const char* compare = CompareOperator(key.AlphaTest)) {
        // Direct3D compares the 8-bit alpha with the 8-bit reference.
        source.Line("    float alpha = floor(current.a * 255.0 + 0.5);");
        // uAlphaReference has to be on the 0 to 255 scale. An alpha of 0.5 rounds to 128, so with
        // reference 128 GREATEREQUAL keeps the pixel and GREATER discards it.
        source.Line(std::string("    if (!(alpha ") + compare + " uAlphaReference)) discard;");
    }
    source.Line("    oColor = current;");
    source.Line("}");
    return source.Text();
}

// Drops the entries without calling glDeleteProgram, so destruction needs no current context. An
// owner that wants the names freed must call Clear(true) while the context is current.
NuGLProgramCache::~NuGLProgramCache()
{
    Clear(false);
}

// Returns null if a shader fails to compile or link. Failures are not stored, so the next call
// with the same key tries, and reports, again. The cache owns the returned program, and Clear ends
// its life.
NuGLProgram* NuGLProgramCache::Find(const NuGLShaderKey& key)
{
    auto found = m_Programs.find(key);
    if (found != m_Programs.end())
        return found->second.get();
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, VertexSource(key));
    GLuint fragment = vertex ? CompileShader(GL_FRAGMENT_SHADER, FragmentSource(key)) : 0;
    if (!vertex || !fragment) {
        // The fragment shader is not attempted once the vertex shader has failed, and deleting
        // name 0 does nothing, so one call serves both failures.
        glDeleteShader(vertex);
        return nullptr;
    }
    auto program = std::make_unique<NuGLProgram>();
    program->Name = glCreateProgram();
    glAttachShader(program->Name, vertex);
    glAttachShader(program->Name, fragment);
    glLinkProgram(program->Name);
    // Attached shaders are only marked for deletion here and go when the program does, so nothing
    // else has to remember their names.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program->Name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(program->Name, sizeof(log) - 1, nullptr, log);
        std::fprintf(stderr, "NuD3D9: fixed-function program does not link: %s\n", log);
        glDeleteProgram(program->Name);
        return nullptr;
    }
    ReadLocations(*program);
    // The pointer is taken before the move empties program. It stays good as the map grows, since
    // the object itself does not move.
    NuGLProgram* result = program.get();
    m_Programs.emplace(key, std::move(program));
    return result;
}

// Pass true only with the owning context current. Pass false when the context, and its programs
// with it, is already gone. Either way, pointers from Find are invalid afterwards.
void NuGLProgramCache::Clear(bool deleteNames)
{
    if (deleteNames)
        for (auto& entry : m_Programs)
            glDeleteProgram(entry.second->Name);
    m_Programs.clear();
}
