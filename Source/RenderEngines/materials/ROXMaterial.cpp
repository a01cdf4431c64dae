/*
 * Holds a surface's colours, textures, render modes and optional effect, turns them into
 * rasterizer state, and copies, saves and loads them. SetAsCurrent drives the drawing side: a
 * callback may take over, otherwise the effect runs first and reports through flag bits which
 * stage setup is left to do. The effect number sits in m_Flags and its settings in a separate
 * parameter object, which SetEffect keeps in step. Specular is held twice, as chosen and as in
 * use. Loading picks one of two layouts by the chunk's data version.
 */
#include "ROXMaterial.h"

#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXParameter.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerEnums.h"
#include "OXStateChunk.h"
#include "OXStructHelper.h"
#include "OXTexture.h"
#include "ROX3dEntity.h"
#include "ROXDependencyNames.h"
#include "ROXLight.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

// Save writes these section identifiers and Load seeks them, so changing a value makes that
// section of existing data impossible to find.
constexpr uint32_t MainIdentifier = 0x1000;
constexpr uint32_t ExtraTexturesIdentifier = 0x2000;
constexpr uint32_t EffectIdentifier = 0x4000;
// Used when the effect has a parameter object: the object comes first, then the effect number.
// EffectIdentifier is followed by the number alone.
constexpr uint32_t EffectParameterIdentifier = 0x10000;
// Without a file, only these save flags ask for the material's own data.
constexpr uint32_t MaterialSaveFlags = 0xFF000;
constexpr uint32_t SaveAllFlags = 0xFFFFFFFF;
// Below this version each colour is stored as four floats and each mode as an integer of its own.
constexpr int16_t FirstPackedLayoutVersion = 5;
// The data version of the object chunk every material chunk starts with.
constexpr int16_t BaseDataVersion = 10;
constexpr uint32_t TextureDependencyOption = 0x1;
// What the material adds to its base's memory.
constexpr int MaterialMemory = 192;

// These are compared with modes that go to the rasterizer and into saved chunks unconverted, so
// they have to keep the rasterizer's numbering.
constexpr int BlendZero = 1;
constexpr int BlendOne = 2;
constexpr int BlendSourceAlpha = 5;
constexpr int BlendInverseSourceAlpha = 6;
constexpr int CompareLessEqual = 4;
constexpr int CompareAlways = 8;
constexpr int ShadeGouraud = 2;
constexpr int AddressClamp = 3;
constexpr int FilterLinear = 2;

constexpr uint32_t CullNone = 1;
constexpr uint32_t CullCounterClockwise = 3;
constexpr uint32_t ColorOpDisable = 1;
constexpr uint32_t ColorOpModulate = 4;
constexpr uint32_t ColorOpBumpEnvMap = 22;
constexpr uint32_t ColorOpDotProduct3 = 24;
constexpr uint32_t ArgumentCurrent = 1;
constexpr uint32_t ArgumentTexture = 2;
constexpr uint32_t ArgumentTextureFactor = 3;
constexpr int DirectionalLight = 3;

// Effect numbers handled by code here. SetUpEffect passes any other nonzero number to the callback
// registered with the render manager. Saved chunks contain these numbers, so they must stay
// stable.
enum BuiltinEffect {
    EffectTexGen = 1,
    EffectTexGenReferential = 2,
    EffectBumpMap = 3,
    EffectDotProduct3 = 4,
    EffectCombine2Textures = 5,
    EffectCombine3Textures = 6,
};

// The values an effect parameter holds as its integer. The types from 31 on address cube maps with
// three coordinate components; the lower nonzero ones use two.
enum TexGenType {
    TexGenNone = 0,
    TexGenTransform = 1,
    TexGenReflect = 2,
    TexGenChrome = 3,
    TexGenPlanar = 4,
    TexGenCubeReflect = 31,
    TexGenCubeSkyMap = 32,
    TexGenCubeNormals = 33,
    TexGenCubePositions = 34,
};

// Stage states take a uint32_t even where the rasterizer expects a float, so the bits are passed
// on unchanged: 1.0f becomes 0x3F800000. A plain conversion would give 1, and a pointer cast would
// break the aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void SetStageState(OXRasterizerContext* rasterizer, int stage, NU_TEXTURE_STAGE_STATE state, uint32_t value)
{
    rasterizer->SetTextureStageState(stage, state, value);
}

// Counts on the texture matrix identifiers being consecutive, starting at stage 0.
void SetTextureMatrix(OXRasterizerContext* rasterizer, int stage, const NuMatrix& matrix)
{
    rasterizer->SetTransformMatrix(OX_MATRIX_TEXTURE0 + stage, matrix);
}

// Coordinates straight from the mesh's set `coordinateSet`, untransformed.
void SetPlainCoordinates(OXRasterizerContext* rasterizer, int stage, int coordinateSet)
{
    SetStageState(rasterizer, stage, NU_TSS_TEXCOORDINDEX, static_cast<uint32_t>(coordinateSet));
    SetStageState(rasterizer, stage, NU_TSS_TEXTURETRANSFORMFLAGS, 0);
    SetTextureMatrix(rasterizer, stage, NuMatrix::Identity());
}

void SetColorOperation(OXRasterizerContext* rasterizer, int stage, uint32_t operation, uint32_t argument1,
                       uint32_t argument2)
{
    SetStageState(rasterizer, stage, NU_TSS_COLOROP, operation);
    SetStageState(rasterizer, stage, NU_TSS_COLORARG1, argument1);
    SetStageState(rasterizer, stage, NU_TSS_COLORARG2, argument2);
}

// Clears the translation and the fourth column but leaves the upper 3x3 as it is, so a scale in
// the matrix stays in the result.
NuMatrix RotationOf(const NuMatrix& matrix)
{
    NuMatrix rotation = matrix;
    rotation.SetRow(3, NuVector(0.0f, 0.0f, 0.0f), 1.0f);
    for (int row = 0; row < 3; ++row)
        rotation.Data[row][3] = 0.0f;
    return rotation;
}

NuMatrix ScaleAndTranslation(float sx, float sy, float sz, float tx, float ty)
{
    NuMatrix matrix;
    matrix.Data[0][0] = sx;
    matrix.Data[1][1] = sy;
    matrix.Data[2][2] = sz;
    matrix.Data[3][0] = tx;
    matrix.Data[3][1] = ty;
    return matrix;
}

// A rotation whose Z axis follows `direction`, with Y as up vector.
NuMatrix AlignmentRotation(const NuVector& direction)
{
    NuVector zAxis = direction;
    // A direction of almost no length cannot be normalised, so the frame is left unrotated.
    if (zAxis.SquareMagnitude() < NuEpsilon)
        return NuMatrix::Identity();
    zAxis.Normalize();
    NuVector up(0.0f, 1.0f, 0.0f);
    // Close to vertical, the cross product with Y would be nearly zero and the X axis would be
    // undefined, so Z serves as the up vector instead.
    if (std::fabs(zAxis.y) > 0.999f)
        up = NuVector(0.0f, 0.0f, 1.0f);
    NuVector xAxis = NuVector::Cross(up, zAxis);
    xAxis.Normalize();
    const NuVector yAxis = NuVector::Cross(zAxis, xAxis);
    return NuMatrix(xAxis, yAxis, zAxis, NuVector(0.0f, 0.0f, 0.0f));
}

// Member `index` of a structure parameter, null past its members.
OXParameter* StructMember(OXParameter* parameter, int index)
{
    if (!parameter)
        return nullptr;
    OXStructHelper members(parameter);
    return members.GetMember(index);
}

int StructMemberCount(OXParameter* parameter)
{
    if (!parameter)
        return 0;
    OXStructHelper members(parameter);
    return members.GetMemberCount();
}

// The fallback survives when the parameter is missing or holds fewer bytes than an int, so an
// effect can run with incomplete settings.
int IntegerValue(OXParameter* parameter, int fallback)
{
    int value = fallback;
    if (parameter && parameter->GetDataSize() >= static_cast<int>(sizeof(int)))
        parameter->GetValue(&value);
    return value;
}

float FloatValue(OXParameter* parameter, float fallback)
{
    float value = fallback;
    if (parameter && parameter->GetDataSize() >= static_cast<int>(sizeof(float)))
        parameter->GetValue(&value);
    return value;
}

// Callers read null as "no entity chosen": both TexGen and the dot-product effect then use the
// viewpoint.
ROX3dEntity* EntityValue(OXParameter* parameter)
{
    return parameter ? ROX3dEntity::Cast(parameter->GetValueObject()) : nullptr;
}

// The rotated light vector of the dot-product effect packed into the texture
// factor, each component mapped from -1..1 to 0..255.
uint32_t PackNormalAsColor(const NuVector& vector)
{
    // Y and Z change places and sign before packing. A vector of (0, 0, -1) becomes (0, 1, 0),
    // which packs to 0xFF7FFF7F because a component of 0 maps to 127.
    NuVector packed(vector.x, -vector.z, -vector.y);
    const float length = packed.Magnitude();
    // A vector of almost no length is not scaled, which avoids a division by zero; an exact zero
    // packs to 0xFF7F7F7F.
    if (length >= NuEpsilon)
        packed = packed * (1.0f / length);
    const auto channel = [](float component) {
        return static_cast<uint32_t>((component * 0.5f + 0.5f) * 255.0f) & 0xFF;
    };
    return 0xFF000000u | channel(packed.x) << 16 | channel(packed.y) << 8 | channel(packed.z);
}

} // namespace

// Starts as a grey, opaque material. The power of 0 keeps the specular colour out of use until
// SetPower raises it to at least 0.05.
ROXMaterial::ROXMaterial(OXContext* context, const char* name) : OXMaterial(context, name)
{
    m_MaterialData.Diffuse = NuColor(0.7f, 0.7f, 0.7f, 1.0f);
    m_MaterialData.Ambient = NuColor(0.3f, 0.3f, 0.3f, 1.0f);
    m_MaterialData.Specular = NuColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_MaterialData.Emissive = NuColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_MaterialData.SpecularPower = 0.0f;
}

// Only the batch is deleted, because GetSprite3DBatch created it for this material. Textures and
// the effect parameter are context objects and are left alone.
ROXMaterial::~ROXMaterial() { delete m_Sprite3DBatch; }

// Goes by class id, so objects of derived classes pass, while null and unrelated objects give
// null.
ROXMaterial* ROXMaterial::Cast(OXObject* object)
{
    return object && OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXMaterial*>(object) : nullptr;
}

ROXRenderManager* ROXMaterial::RenderManager() const
{
    return m_Context ? static_cast<ROXRenderManager*>(m_Context->GetRenderManager()) : nullptr;
}

// ---------------------------------------------------------------------------
// Colours and modes

void ROXMaterial::UpdateSpecularInUse()
{
    // The chosen colour stays in m_Specular while the copy given to the rasterizer turns black
    // below a power of 0.05. Raising the power later therefore brings the colour back without
    // setting it again.
    m_MaterialData.Specular =
        m_MaterialData.SpecularPower >= 0.05f ? m_Specular : NuColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Only flags a batch that already exists; a material without one has nothing to mark, and none is
// created for this.
void ROXMaterial::MarkBatchColorStale()
{
    if (m_Sprite3DBatch)
        m_Sprite3DBatch->ColorStale = 1;
}

// The specular in use depends on the power, so it has to be worked out again whenever the power
// changes.
void ROXMaterial::SetPower(float power)
{
    m_MaterialData.SpecularPower = power;
    UpdateSpecularInUse();
}

void ROXMaterial::SetDiffuse(const NuColor& color)
{
    m_MaterialData.Diffuse = color;
    MarkBatchColorStale();
}

void ROXMaterial::SetSpecular(const NuColor& color)
{
    // Stored before the update, which copies from m_Specular; in the other order the previous
    // colour would stay in use.
    m_Specular = color;
    UpdateSpecularInUse();
    MarkBatchColorStale();
}

OXTexture* ROXMaterial::GetTexture(int index)
{
    return index >= 0 && index < TextureCount ? m_Textures[index] : nullptr;
}

// Returns the slot written, or -1 for an index out of range, in which case nothing changes. A null
// texture empties the slot.
int ROXMaterial::SetTexture(int index, OXTexture* texture)
{
    if (index < 0 || index >= TextureCount)
        return -1;
    m_Textures[index] = texture;
    return index;
}

// The destination blend is one of the inputs of IsAlphaTransparent, so a new value marks the
// transparency as changed. Setting the same value again does not raise the mark.
void ROXMaterial::SetDestBlend(int blend)
{
    if (blend != m_DestBlend)
        m_TransparencyChanged = 1;
    m_DestBlend = blend;
}

void ROXMaterial::EnableAlphaBlend(int enable)
{
    // Both sides are reduced to true or false first, so enabling with 5 what is already enabled
    // does not count as a change.
    if ((enable != 0) != (AlphaBlendEnabled() != 0))
        m_TransparencyChanged = 1;
    SetFlag(FlagAlphaBlend, enable);
}

void ROXMaterial::EnableAlphaTest(int enable)
{
    // The alpha test counts here too, because IsAlphaTransparent depends on it.
    if ((enable != 0) != (AlphaTestEnabled() != 0))
        m_TransparencyChanged = 1;
    SetFlag(FlagAlphaTest, enable);
}

int ROXMaterial::IsAlphaTransparent()
{
    // With a destination factor of zero nothing behind the surface shows through, so blending
    // alone does not make the material transparent.
    if (!AlphaBlendEnabled() || m_DestBlend == BlendZero)
        return 0;
    // A blended material that also tests alpha and writes depth is counted as not transparent.
    // Switching off either the test or the depth writes makes the answer 1.
    return AlphaTestEnabled() && ZWriteEnabled() ? 0 : 1;
}

void ROXMaterial::SetCallback(OX_MATERIALCALLBACK callback, void* argument)
{
    m_Callback = callback;
    m_CallbackArgument = argument;
}

// The argument pointer is optional; the callback comes back as the return value, null when none is
// set.
OX_MATERIALCALLBACK ROXMaterial::GetCallback(void** argument)
{
    if (argument)
        *argument = m_CallbackArgument;
    return m_Callback;
}

// Switches blending on and depth writes off for a while and hands out the old values for
// RestoreBlend. The out pointers may be null, but a value not taken here cannot be restored later.
// m_TransparencyChanged is not touched by either call.
void ROXMaterial::SetTemporaryBlend(int sourceBlend, int destBlend, int* oldSource, int* oldDest, uint32_t* oldFlags)
{
    if (oldSource)
        *oldSource = m_SourceBlend;
    if (oldDest)
        *oldDest = m_DestBlend;
    if (oldFlags)
        *oldFlags = m_Flags;
    m_Flags = (m_Flags & ~FlagZWrite) | FlagAlphaBlend;
    m_SourceBlend = sourceBlend;
    m_DestBlend = destBlend;
}

// Puts back the complete flag word, so any flag set between SetTemporaryBlend and this call is
// lost, including a new effect number.
void ROXMaterial::RestoreBlend(int sourceBlend, int destBlend, uint32_t flags)
{
    m_SourceBlend = sourceBlend;
    m_DestBlend = destBlend;
    m_Flags = flags;
}

// The material keeps ownership of the batch. The result is null when there is none and create is
// 0, and also when the allocation fails, so callers have to check it.
ROXSprite3DBatch* ROXMaterial::GetSprite3DBatch(int create)
{
    if (!m_Sprite3DBatch && create)
        m_Sprite3DBatch = new (std::nothrow) ROXSprite3DBatch();
    return m_Sprite3DBatch;
}

// ---------------------------------------------------------------------------
// Effects

OXParameter* ROXMaterial::GetEffectParameter() { return m_EffectParameter; }

// Stores the effect number and brings the parameter object in line with it: destroyed for effect
// 0, renamed and if necessary retyped when one exists, created when missing. The number is kept
// even if the manager is absent or does not know it, and the parameter then stays as it was.
void ROXMaterial::SetEffect(int effect)
{
    // Masking keeps a number that is too large from spilling into neighbouring flags. GetEffect
    // then reads back what was really stored, and the rest of the method works with that.
    m_Flags = (m_Flags & ~(EffectMask << EffectShift)) | ((static_cast<uint32_t>(effect) & EffectMask) << EffectShift);
    const int number = GetEffect();
    if (number == 0) {
        if (m_EffectParameter && m_Context)
            m_Context->DestroyObject(m_EffectParameter);
        // Cleared right away so that the pointer is never left on a destroyed object.
        m_EffectParameter = nullptr;
        return;
    }
    ROXRenderManager* manager = RenderManager();
    if (!manager || number >= manager->GetEffectCount())
        return;
    const OXEffectDescription* description = manager->GetEffectDescription(number);
    // A type equal to a default-constructed one means the effect has no parameter to create.
    if (!description || description->ParameterType == OXGUID())
        return;
    if (m_EffectParameter) {
        m_EffectParameter->SetName(description->ParameterDescription.CStr());
        // The default value is written only when the type changes, so switching between effects of
        // the same type keeps the current settings. Load depends on this: it installs the saved
        // parameter first and then calls SetEffect, which must not reset it.
        if (m_EffectParameter->GetGUID() != description->ParameterType) {
            m_EffectParameter->SetGUID(description->ParameterType);
            m_EffectParameter->SetStringValue(description->ParameterDefaultValue.CStr());
        }
        return;
    }
    if (!m_Context)
        return;
    // The parameter is created dynamic when the material is, so the two share the same kind of
    // lifetime.
    m_EffectParameter = OXParameter::Cast(m_Context->CreateObject(
        OXCID_PARAMETER, description->ParameterDescription.CStr(), IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK));
    if (m_EffectParameter)
        m_EffectParameter->SetGUID(description->ParameterType);
}

// One address mode serves both axes. U and V are written one by one after the common state, so
// both end with this material's mode.
void ROXMaterial::SetSamplerStates(OXRasterizerContext* rasterizer, int stage)
{
    SetStageState(rasterizer, stage, NU_TSS_BORDERCOLOR, m_TextureBorderColor);
    SetStageState(rasterizer, stage, NU_TSS_MAGFILTER, static_cast<uint32_t>(m_TextureMagMode));
    SetStageState(rasterizer, stage, NU_TSS_MINFILTER, static_cast<uint32_t>(m_TextureMinMode));
    const auto address = static_cast<uint32_t>(m_TextureAddressMode);
    SetStageState(rasterizer, stage, NU_TSS_ADDRESS, address);
    SetStageState(rasterizer, stage, NU_TSS_ADDRESSU, address);
    SetStageState(rasterizer, stage, NU_TSS_ADDRESSV, address);
}

// An empty slot answers 0 and leaves the stage's texture as it was. Otherwise the texture's own
// answer is passed on, which SetAsCurrent needs to recognise a colour key. The index is not
// checked here.
int ROXMaterial::SetStageTexture(ROXRenderContext* renderContext, int index, int stage)
{
    OXTexture* texture = m_Textures[index];
    return texture ? texture->SetAsCurrent(renderContext, m_TextureAddressMode == AddressClamp ? 1 : 0, stage) : 0;
}

// Programs where one stage takes its coordinates from: the stage states choose the source and the
// component count, and the texture matrix carries that source into texture space. Without a
// referential the viewpoint is used. The matrix is written for every type, so none is left over
// from an earlier draw.
void ROXMaterial::TexGen(ROXRenderContext* renderContext, int type, ROX3dEntity* referential, int stage)
{
    OXRasterizerContext* rasterizer = renderContext ? renderContext->GetRasterizerContext() : nullptr;
    if (!rasterizer)
        return;
    ROX3dEntity* viewpoint = renderContext->GetViewpoint();
    if (!referential)
        referential = viewpoint;
    // Also true when neither exists; both world matrices are then the identity.
    const bool fromViewpoint = referential == viewpoint;
    const NuMatrix viewpointWorld = viewpoint ? viewpoint->GetWorldMatrix() : NuMatrix::Identity();
    const NuMatrix referentialWorld = referential ? referential->GetWorldMatrix() : NuMatrix::Identity();
    // The count is the number of components the transform yields, and 0 switches the transform
    // off. The index combines the coordinate set in its low bits with the generation mode in its
    // high bits.
    const auto setStates = [&](uint32_t count, uint32_t index) {
        SetStageState(rasterizer, stage, NU_TSS_TEXTURETRANSFORMFLAGS, count);
        SetStageState(rasterizer, stage, NU_TSS_TEXCOORDINDEX, index);
    };
    const auto ustage = static_cast<uint32_t>(stage);
    NuMatrix matrix;
    switch (type) {
    case TexGenNone:
        setStates(0, ustage);
        break;
    case TexGenTransform:
        setStates(2, ustage);
        if (!fromViewpoint) {
            // Two-component coordinates are transformed as (u, v, 1).
            matrix = referentialWorld;
            // Row 2 is multiplied by the constant 1, so the translation has to move there: a
            // referential at (3, 4) shifts u by 3 and v by 4.
            matrix.SetRow(2, NuVector(referentialWorld[3][0], referentialWorld[3][1], 1.0f), 0.0f);
            matrix.SetRow(3, NuVector(0.0f, 0.0f, 0.0f), 1.0f);
        }
        break;
    case TexGenReflect:
    case TexGenChrome: {
        setStates(2, ustage | (type == TexGenReflect ? NU_TCI_CAMERASPACEREFLECTIONVECTOR : NU_TCI_CAMERASPACENORMAL));
        NuMatrix alignment;
        if (!fromViewpoint) {
            // The direction runs from the referential to the position in the current world matrix.
            // Transposing a pure rotation inverts it, so the alignment takes world directions into
            // the frame whose Z axis follows that direction.
            const NuVector direction = rasterizer->m_WorldMatrix.GetPosition() - referentialWorld.GetPosition();
            NuTransposeMatrix(alignment, AlignmentRotation(direction));
        }
        // Camera-space vectors to world, then into the referential's frame.
        Nu3DMultiplyMatrix(matrix, alignment, RotationOf(viewpointWorld));
        // Applied last, this maps components from -1..1 to 0.1..0.9. The negative Y scale turns
        // the image over, because v grows downwards: a Y of 1 lands at 0.1.
        Nu3DMultiplyMatrix(matrix, ScaleAndTranslation(0.4f, -0.4f, 0.4f, 0.5f, 0.5f), matrix);
        break;
    }
    case TexGenPlanar: {
        setStates(2, ustage | NU_TCI_CAMERASPACEPOSITION);
        // Seen from the viewpoint itself the positions are already in the right space, so only the
        // scaling below applies.
        if (!fromViewpoint) {
            // Camera-space positions to world, then into the referential's space.
            NuMatrix inverse;
            Nu3DInverseMatrix(inverse, referentialWorld);
            Nu3DMultiplyMatrix(matrix, inverse, viewpointWorld);
        }
        // Maps -1..1 to 0..1 with v turned over, so the point (1, 1) lands at (1, 0).
        Nu3DMultiplyMatrix(matrix, ScaleAndTranslation(0.5f, -0.5f, 0.5f, 0.5f, 0.5f), matrix);
        break;
    }
    case TexGenCubeReflect:
    case TexGenCubeSkyMap:
    case TexGenCubeNormals: {
        // The three types differ only in the camera-space vector used for the lookup; the matrix
        // is the same for all.
        const uint32_t mode = type == TexGenCubeReflect  ? NU_TCI_CAMERASPACEREFLECTIONVECTOR
                              : type == TexGenCubeSkyMap ? NU_TCI_CAMERASPACEPOSITION
                                                         : NU_TCI_CAMERASPACENORMAL;
        setStates(3, ustage | mode);
        // A cube map is looked up by direction, and a translation would bend that direction, so
        // only the upper 3x3 is used.
        matrix = RotationOf(referentialWorld);
        break;
    }
    case TexGenCubePositions: {
        setStates(3, ustage | NU_TCI_CAMERASPACEPOSITION);
        NuMatrix inverse;
        Nu3DInverseMatrix(inverse, rasterizer->m_WorldMatrix);
        Nu3DMultiplyMatrix(matrix, referentialWorld, inverse);
        matrix.SetRow(3, NuVector(0.0f, 0.0f, 0.0f), 1.0f);
        break;
    }
    default:
        break;
    }
    SetTextureMatrix(rasterizer, stage, matrix);
}

// With a referential the parameter is a structure of type and entity; without one it is the bare
// type number. The returned bit makes SetTextureStages bind the texture and set the samplers but
// leave the coordinates chosen here alone.
uint32_t ROXMaterial::TexGenEffect(ROXRenderContext* renderContext, int stage, int withReferential)
{
    int type = TexGenNone;
    ROX3dEntity* referential = nullptr;
    if (withReferential) {
        type = IntegerValue(StructMember(m_EffectParameter, 0), TexGenNone);
        referential = EntityValue(StructMember(m_EffectParameter, 1));
    } else {
        type = IntegerValue(m_EffectParameter, TexGenNone);
    }
    TexGen(renderContext, type, referential, stage);
    return EffectSetsCoordinates;
}

// Sets up as many as three stages: texture 0 first, then texture 1 as the bump map, then texture 2
// as the environment. The structure's members are read in the order amplitude, environment blend,
// generation type and referential. It claims all the stage setup, so SetTextureStages is skipped
// afterwards.
uint32_t ROXMaterial::BumpMapEffect(ROXRenderContext* renderContext)
{
    OXRasterizerContext* rasterizer = renderContext->GetRasterizerContext();
    // The stored amplitude is an offset from 2: 0.5 gives 2.5, and a missing member gives 2.
    const float amplitude = FloatValue(StructMember(m_EffectParameter, 0), 0.0f) + 2.0f;
    const auto environmentBlend =
        static_cast<uint32_t>(IntegerValue(StructMember(m_EffectParameter, 1), 8));
    const int environmentType = IntegerValue(StructMember(m_EffectParameter, 2), TexGenReflect);
    ROX3dEntity* referential = EntityValue(StructMember(m_EffectParameter, 3));

    SetStageTexture(renderContext, 0, 0);
    SetPlainCoordinates(rasterizer, 0, 0);
    SetStageState(rasterizer, 0, NU_TSS_TEXTUREBLENDMODE, static_cast<uint32_t>(m_TextureBlendMode));
    SetSamplerStates(rasterizer, 0);

    // Without a bump map the environment moves up to stage 1, since a gap in the stages would end
    // the chain before reaching it.
    int environmentStage = 1;
    if (m_Textures[1]) {
        SetStageTexture(renderContext, 1, 1);
        SetPlainCoordinates(rasterizer, 1, 0);
        SetStageState(rasterizer, 1, NU_TSS_MAGFILTER, FilterLinear);
        SetStageState(rasterizer, 1, NU_TSS_MINFILTER, FilterLinear);
        SetColorOperation(rasterizer, 1, ColorOpBumpEnvMap, ArgumentTexture, ArgumentCurrent);
        // The bump operation shifts the next stage's coordinates by this stage's texel multiplied
        // by a 2x2 matrix. Equal diagonal values and zeros elsewhere shift u and v by the same
        // strength without mixing them.
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVMAT00, FloatBits(amplitude));
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVMAT01, FloatBits(0.0f));
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVMAT10, FloatBits(0.0f));
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVMAT11, FloatBits(amplitude));
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVLSCALE, FloatBits(0.0f));
        SetStageState(rasterizer, 1, NU_TSS_BUMPENVLOFFSET, FloatBits(0.0f));
        const auto address = static_cast<uint32_t>(m_TextureAddressMode);
        for (NU_TEXTURE_STAGE_STATE state : {NU_TSS_ADDRESS, NU_TSS_ADDRESSU, NU_TSS_ADDRESSV, NU_TSS_ADDRESSW})
            SetStageState(rasterizer, 1, state, address);
        environmentStage = 2;
    }
    if (!m_Textures[2]) {
        // The chain has to be ended explicitly, or this stage would go on using the operation of
        // an earlier draw.
        SetStageState(rasterizer, environmentStage, NU_TSS_COLOROP, ColorOpDisable);
        return EffectSetsStages;
    }
    SetStageTexture(renderContext, 2, environmentStage);
    SetSamplerStates(rasterizer, environmentStage);
    TexGen(renderContext, environmentType, referential, environmentStage);
    SetColorOperation(rasterizer, environmentStage, environmentBlend, ArgumentTexture, ArgumentCurrent);
    return EffectSetsStages;
}

// Shades per pixel in two stages: the first takes the dot product of texture 1 with a light vector
// held in the texture factor, the second multiplies the result by texture 0. When no entity is
// chosen, the viewpoint acts as the light.
uint32_t ROXMaterial::DotProduct3Effect(ROXRenderContext* renderContext, int stage)
{
    OXRasterizerContext* rasterizer = renderContext->GetRasterizerContext();
    ROX3dEntity* light = EntityValue(m_EffectParameter);
    if (!light)
        light = renderContext->GetViewpoint();
    const NuMatrix& world = rasterizer->m_WorldMatrix;
    NuVector vector(0.0f, 0.0f, 0.0f);
    if (light) {
        // A directional light has the same direction everywhere, so its Z axis is used. Any other
        // entity gives the vector from itself to the object's origin, one vector for the whole
        // object rather than one per vertex.
        if (OXIsChildClassOf(light, ROXLight::m_ClassID) &&
            static_cast<ROXLight*>(light)->GetType() == DirectionalLight)
            vector = light->GetWorldMatrix().GetRow(2);
        else
            vector = world.GetPosition() - light->GetWorldMatrix().GetPosition();
    }
    // The normals stored in a texture do not turn with the object, so the light vector is brought
    // into the object's space instead. Only its direction matters, hence a rotation without
    // translation.
    NuMatrix inverse;
    Nu3DInverseMatrix(inverse, world);
    vector = NuRotateVector(inverse, vector);
    rasterizer->SetRenderState(NU_RS_TEXTUREFACTOR, PackNormalAsColor(vector));

    if (m_Textures[1])
        SetStageTexture(renderContext, 1, stage);
    SetPlainCoordinates(rasterizer, stage, stage);
    SetColorOperation(rasterizer, stage, ColorOpDotProduct3, ArgumentTexture, ArgumentTextureFactor);
    SetSamplerStates(rasterizer, stage);

    SetStageTexture(renderContext, 0, stage + 1);
    // Reads the same coordinate set as the stage before it, so that the colour texture and the
    // normals line up.
    SetPlainCoordinates(rasterizer, stage + 1, stage);
    SetColorOperation(rasterizer, stage + 1, ColorOpModulate, ArgumentTexture, ArgumentCurrent);
    SetSamplerStates(rasterizer, stage + 1);
    return EffectSetsStages;
}

// Puts texture 0 on the given stage and combines textures 1 and 2 on the next two. Each of them
// takes three structure members: operation, generation type and referential. Both combine effects
// arrive here, and the number of members and the filled slots decide how many textures take part.
uint32_t ROXMaterial::CombineTexturesEffect(ROXRenderContext* renderContext, int stage)
{
    OXRasterizerContext* rasterizer = renderContext->GetRasterizerContext();
    SetStageTexture(renderContext, 0, stage);
    if (stage == 0)
        SetStageState(rasterizer, stage, NU_TSS_TEXTUREBLENDMODE, static_cast<uint32_t>(m_TextureBlendMode));
    SetPlainCoordinates(rasterizer, stage, stage);
    SetSamplerStates(rasterizer, stage);

    const int memberCount = StructMemberCount(m_EffectParameter);
    // Stage s + 1 combines texture 1 from members 0 to 2, stage s + 2
    // texture 2 from members 3 to 5.
    for (int extra = 1; extra <= 2; ++extra) {
        const int combinedStage = stage + extra;
        const int firstMember = (extra - 1) * 3;
        // The operation and type are required and the referential is optional. For texture 2,
        // which starts at member 3, a structure of 3 members switches the stage off, while one of
        // 5 runs it without a referential.
        if (!m_Textures[extra] || memberCount <= firstMember + 1) {
            SetStageState(rasterizer, combinedStage, NU_TSS_COLOROP, ColorOpDisable);
            continue;
        }
        SetStageTexture(renderContext, extra, combinedStage);
        const int type = IntegerValue(StructMember(m_EffectParameter, firstMember + 1), TexGenNone);
        ROX3dEntity* referential =
            memberCount > firstMember + 2 ? EntityValue(StructMember(m_EffectParameter, firstMember + 2)) : nullptr;
        TexGen(renderContext, type, referential, combinedStage);
        SetSamplerStates(rasterizer, combinedStage);
        const auto operation =
            static_cast<uint32_t>(IntegerValue(StructMember(m_EffectParameter, firstMember), ColorOpModulate));
        SetColorOperation(rasterizer, combinedStage, operation, ArgumentTexture, ArgumentCurrent);
        // Alpha is combined with the same operation as colour, so the alpha test and blending see
        // the result of all the textures.
        SetStageState(rasterizer, combinedStage, NU_TSS_ALPHAOP, operation);
        SetStageState(rasterizer, combinedStage, NU_TSS_ALPHAARG1, ArgumentTexture);
        SetStageState(rasterizer, combinedStage, NU_TSS_ALPHAARG2, ArgumentCurrent);
    }
    return EffectSetsStages;
}

// Answers with bits that say which setup is already done; 0 leaves it all to SetTextureStages.
// Effects outside the built-in ones have to return the same bits from their callback, and one
// without a callback counts as having done nothing.
uint32_t ROXMaterial::SetUpEffect(ROXRenderContext* renderContext, int stage)
{
    switch (GetEffect()) {
    case 0: return 0;
    case EffectTexGen: return TexGenEffect(renderContext, stage, 0);
    case EffectTexGenReferential: return TexGenEffect(renderContext, stage, 1);
    case EffectBumpMap: return BumpMapEffect(renderContext);
    case EffectDotProduct3: return DotProduct3Effect(renderContext, stage);
    case EffectCombine2Textures:
    case EffectCombine3Textures: return CombineTexturesEffect(renderContext, stage);
    default: break;
    }
    ROXRenderManager* manager = RenderManager();
    const OXEffectDescription* description = manager ? manager->GetEffectDescription(GetEffect()) : nullptr;
    if (!description || !description->SetCallback)
        return 0;
    return description->SetCallback(renderContext, this, stage, description->SetCallbackArgument);
}

// ---------------------------------------------------------------------------
// SetAsCurrent

// Answers 2 when the texture has set up the alpha test of its colour key.
int ROXMaterial::SetTextureStages(ROXRenderContext* renderContext, int stage, uint32_t effectFlags)
{
    OXRasterizerContext* rasterizer = renderContext->GetRasterizerContext();
    const int result = SetStageTexture(renderContext, 0, stage);
    if (stage == 0)
        SetStageState(rasterizer, 0, NU_TSS_TEXTUREBLENDMODE, static_cast<uint32_t>(m_TextureBlendMode));
    // A coordinate effect has already chosen the source and matrix for this stage, and plain
    // coordinates would overwrite them.
    if (!(effectFlags & EffectSetsCoordinates))
        SetPlainCoordinates(rasterizer, stage, stage);
    SetSamplerStates(rasterizer, stage);
    rasterizer->SetRenderState(NU_RS_TEXTUREPERSPECTIVE, static_cast<uint32_t>(PerspectiveCorrectionEnabled()));
    return result;
}

// Reads the flags as they are now, so a SetTemporaryBlend in force takes effect here as depth
// writes being off.
void ROXMaterial::SetPrimitiveStates(OXRasterizerContext* rasterizer)
{
    rasterizer->SetRenderState(NU_RS_SHADEMODE, static_cast<uint32_t>(m_ShadeMode));
    rasterizer->SetRenderState(NU_RS_FILLMODE, static_cast<uint32_t>(m_FillMode));
    rasterizer->SetRenderState(NU_RS_ZWRITEENABLE, static_cast<uint32_t>(ZWriteEnabled()));
    rasterizer->SetRenderState(NU_RS_ZFUNC, static_cast<uint32_t>(GetZFunc()));
}

void ROXMaterial::SetAlphaTestStates(OXRasterizerContext* rasterizer)
{
    // The function and reference value are left as they were, since they have no influence while
    // the test is off.
    if (!AlphaTestEnabled()) {
        rasterizer->SetRenderState(NU_RS_ALPHATESTENABLE, 0);
        return;
    }
    rasterizer->SetRenderState(NU_RS_ALPHATESTENABLE, 1);
    rasterizer->SetRenderState(NU_RS_ALPHAFUNC, static_cast<uint32_t>(GetAlphaFunc()));
    rasterizer->SetRenderState(NU_RS_ALPHAREF, m_AlphaRef);
}

// The blend factors belong to the whole draw and not to a stage, so only stage 0 sets them. A
// material applied at a higher stage still switches blending on or off.
void ROXMaterial::SetBlendStates(OXRasterizerContext* rasterizer, int stage)
{
    if (!AlphaBlendEnabled()) {
        rasterizer->SetRenderState(NU_RS_ALPHABLENDENABLE, 0);
        return;
    }
    rasterizer->SetRenderState(NU_RS_ALPHABLENDENABLE, 1);
    if (stage == 0) {
        rasterizer->SetRenderState(NU_RS_SRCBLEND, static_cast<uint32_t>(m_SourceBlend));
        rasterizer->SetRenderState(NU_RS_DESTBLEND, static_cast<uint32_t>(m_DestBlend));
    }
}

// Makes the material current for the next draw. The answer is 1 on each path, including a missing
// rasterizer and a callback that took over, so it tells the caller nothing about success.
int ROXMaterial::SetAsCurrent(OXRenderContext* context, int lit, int stage)
{
    ROXRenderContext* renderContext = ROXRenderContext::Cast(context);
    OXRasterizerContext* rasterizer = renderContext ? renderContext->GetRasterizerContext() : nullptr;
    if (!rasterizer)
        return 1;
    // Stage 0 begins a new setup and drops a vertex shader that may still be active. Higher stages
    // add to a setup already under way and leave it alone.
    if (stage == 0)
        rasterizer->SetVertexShader(0);
    // A nonzero answer means the callback has done the setup itself, and none of the states below
    // are written.
    if (m_Callback && m_Callback(context, this, m_CallbackArgument))
        return 1;
    // Unlit geometry does not use the material colours, so the rasterizer keeps those it has.
    if (lit) {
        rasterizer->SetMaterial(&m_MaterialData);
        rasterizer->SetRenderState(NU_RS_SPECULARENABLE, m_MaterialData.SpecularPower > 0.05f ? 1 : 0);
    }
    rasterizer->SetRenderState(NU_RS_CULLMODE, IsTwoSided() ? CullNone : CullCounterClockwise);

    int shading = 0;
    int texturing = 0;
    int wireframe = 0;
    renderContext->GetGlobalRenderMode(&shading, &texturing, &wireframe);
    bool alphaTestDoneByTexture = false;
    if (m_Textures[0] && texturing) {
        // The effect has to run before the normal stage setup, because its flags decide how much
        // of that setup remains. With texturing off or slot 0 empty, it does not run at all.
        const uint32_t effectFlags = SetUpEffect(renderContext, stage);
        if (!(effectFlags & EffectSetsStages))
            alphaTestDoneByTexture = SetTextureStages(renderContext, stage, effectFlags) == 2;
    } else {
        // Without this the previous material's texture would stay bound and show on the surface.
        rasterizer->SetTexture(0, stage);
    }
    SetPrimitiveStates(rasterizer);
    // A colour-keyed texture has just set up its own alpha test, which the material's settings
    // would undo.
    if (!alphaTestDoneByTexture)
        SetAlphaTestStates(rasterizer);
    SetBlendStates(rasterizer, stage);
    return 1;
}

// ---------------------------------------------------------------------------
// Object slots

void ROXMaterial::CheckPreDeletion()
{
    // The slots are plain pointers, so they must be cleared while the objects still exist and can
    // say whether they are about to go. Later the question itself would read freed memory.
    OXMaterial::CheckPreDeletion();
    for (OXTexture*& texture : m_Textures)
        if (texture && texture->IsToBeDeleted())
            texture = nullptr;
    if (m_EffectParameter && m_EffectParameter->IsToBeDeleted())
        m_EffectParameter = nullptr;
}

int ROXMaterial::GetMemoryOccupation() { return OXMaterial::GetMemoryOccupation() + MaterialMemory; }

int ROXMaterial::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (classId == OXCID_TEXTURE && object)
        for (OXTexture* texture : m_Textures)
            if (texture && static_cast<OXObject*>(texture) == object)
                return 1;
    return OXMaterial::IsObjectUsed(object, classId);
}

OXERROR ROXMaterial::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXMaterial::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // Textures follow only when the option bit is set; otherwise the copy goes on using the
    // original's textures.
    if (context.GetClassDependencies(m_ClassID) & TextureDependencyOption)
        for (OXTexture* texture : m_Textures)
            if (texture)
                context.PrepareObject(texture);
    // Not tied to an option, because the settings belong to a single material. If two shared the
    // object, calling SetEffect(0) on one would destroy it for the other.
    if (m_EffectParameter)
        context.PrepareObject(m_EffectParameter);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

// Exchanges the pointers taken over by Copy for the copies made of those objects. The texture
// condition has to match PrepareDependencies, since only prepared objects have a copy to change
// to.
OXERROR ROXMaterial::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXMaterial::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    if (context.GetClassDependencies(m_ClassID) & TextureDependencyOption)
        for (OXTexture*& texture : m_Textures)
            if (texture)
                texture = static_cast<OXTexture*>(static_cast<OXBeObject*>(context.Remap(texture)));
    if (m_EffectParameter)
        m_EffectParameter = OXParameter::Cast(context.Remap(m_EffectParameter));
    return OX_OK;
}

// Takes over the appearance and the object pointers. The callback, its argument and the sprite
// batch are not copied and stay with this material.
OXERROR ROXMaterial::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXMaterial::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    ROXMaterial* source = Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    for (int index = 0; index < TextureCount; ++index)
        m_Textures[index] = source->m_Textures[index];
    m_MaterialData = source->m_MaterialData;
    // Both specular values are copied, so the one in use still matches the power without another
    // update.
    m_Specular = source->m_Specular;
    m_TextureBlendMode = source->m_TextureBlendMode;
    m_TextureMinMode = source->m_TextureMinMode;
    m_TextureMagMode = source->m_TextureMagMode;
    m_SourceBlend = source->m_SourceBlend;
    m_DestBlend = source->m_DestBlend;
    m_ShadeMode = source->m_ShadeMode;
    m_FillMode = source->m_FillMode;
    m_TextureAddressMode = source->m_TextureAddressMode;
    m_TextureBorderColor = source->m_TextureBorderColor;
    // The batch bit belongs to this material's own place in a batch queue.
    m_Flags = (source->m_Flags & ~FlagSprite3DQueued) | (m_Flags & FlagSprite3DQueued);
    m_AlphaRef = source->m_AlphaRef;
    // Still the source's own object at this point; RemapDependencies puts the copy in its place.
    m_EffectParameter = source->m_EffectParameter;
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Saving

void ROXMaterial::PreSave(OXFile* file, uint32_t flags)
{
    OXMaterial::PreSave(file, flags);
    if (!file)
        return;
    // Uses the same condition as Save, which refers to the parameter only when an effect is set,
    // so no unused parameter ends up in the file.
    if (GetEffect() != 0 && m_EffectParameter)
        file->SaveObject(m_EffectParameter, SaveAllFlags);
    for (OXTexture* texture : m_Textures)
        if (texture)
            file->SaveObject(texture, SaveAllFlags);
}

// LoadMainSection reads these fields back in exactly this order, so the two methods have to change
// together.
void ROXMaterial::SaveMainSection(OXStateChunk* chunk)
{
    chunk->WriteIdentifier(MainIdentifier);
    chunk->WriteDword(m_MaterialData.Diffuse.ToARGB());
    chunk->WriteDword(m_MaterialData.Ambient.ToARGB());
    // Writes the chosen colour and not the one in use, which is black at low power and would lose
    // the choice.
    chunk->WriteDword(m_Specular.ToARGB());
    chunk->WriteDword(m_MaterialData.Emissive.ToARGB());
    chunk->WriteFloat(m_MaterialData.SpecularPower);
    chunk->WriteObject(m_Textures[0]);
    chunk->WriteDword(m_TextureBorderColor);
    // Each value is cut to the width of its field and shifted into place: source blend 5 at bit 12
    // and destination blend 6 at bit 16 together give 0x65000.
    const auto field = [](int value, uint32_t mask, int shift) { return (static_cast<uint32_t>(value) & mask) << shift; };
    chunk->WriteDword(field(m_TextureBlendMode, 0xF, 0) | field(m_TextureMinMode, 0xF, 4) |
                      field(m_TextureMagMode, 0xF, 8) | field(m_SourceBlend, 0xF, 12) | field(m_DestBlend, 0xF, 16) |
                      field(m_ShadeMode, 0x3, 20) | field(m_FillMode, 0x3, 24) | field(m_TextureAddressMode, 0x7, 28));
    // The low byte holds flags, bits 8 to 11 the depth function, bits 16 to 19 the alpha function
    // and the top byte the alpha reference. Functions 4 and 8 with reference 128 contribute
    // 0x80080400.
    chunk->WriteDword((m_Flags & 0xFF) | field(GetZFunc(), 0xF, 8) | field(GetAlphaFunc(), 0xF, 16) |
                      static_cast<uint32_t>(m_AlphaRef) << 24);
}

OXStateChunk* ROXMaterial::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXMaterial::Save(file, flags);
    // Saving to a file writes the material's data whatever the flags say. Without a file the flags
    // must ask for it, or the base's chunk is returned as it is.
    if (!file && !(flags & MaterialSaveFlags))
        return base;
    // Read before the base chunk is handed over to the derived one. Load chooses its layout by
    // this number.
    const int16_t version = base ? base->GetDataVersion() : BaseDataVersion;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->SetDataVersion(version);
    SaveMainSection(chunk);
    // Just one of the two identifiers is written, and both sections end with the effect number,
    // which is why its write is shared.
    if (GetEffect() != 0) {
        if (m_EffectParameter) {
            chunk->WriteIdentifier(EffectParameterIdentifier);
            chunk->WriteObject(m_EffectParameter);
        } else {
            chunk->WriteIdentifier(EffectIdentifier);
        }
        chunk->WriteDword(static_cast<uint32_t>(GetEffect()));
    }
    // One filled slot is enough to write them all, empty ones included, because Load reads the
    // slots in sequence and identifies them by position.
    if (m_Textures[1] || m_Textures[2] || m_Textures[3]) {
        chunk->WriteIdentifier(ExtraTexturesIdentifier);
        for (int index = 1; index < TextureCount; ++index)
            chunk->WriteObject(m_Textures[index]);
    }
    // A derived class still has to append its own data, so the chunk is closed only when the
    // object is exactly this class.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// ---------------------------------------------------------------------------
// Loading

OXTexture* ROXMaterial::ReadTexture(OXStateChunk* chunk)
{
    OXObject* object = chunk->ReadObjectOfClass(m_Context, OXCID_TEXTURE);
    return object ? static_cast<OXTexture*>(static_cast<OXBeObject*>(object)) : nullptr;
}

void ROXMaterial::LoadMainSection(OXStateChunk* chunk)
{
    m_MaterialData.Diffuse = NuColor::FromARGB(chunk->ReadDword());
    m_MaterialData.Ambient = NuColor::FromARGB(chunk->ReadDword());
    m_Specular = NuColor::FromARGB(chunk->ReadDword());
    m_MaterialData.Emissive = NuColor::FromARGB(chunk->ReadDword());
    // Has to come after m_Specular is read, since SetPower derives the specular in use from it.
    SetPower(chunk->ReadFloat());
    m_Textures[0] = ReadTexture(chunk);
    m_TextureBorderColor = chunk->ReadDword();
    const uint32_t modes = chunk->ReadDword();
    // Some fields were saved with only two or three bits, but the bits above them are zero, so
    // four can be read throughout. A word of 0x65000 gives source blend 5 and destination blend 6.
    const auto nibble = [](uint32_t value, int shift) { return static_cast<int>((value >> shift) & 0xF); };
    m_TextureBlendMode = nibble(modes, 0);
    m_TextureMinMode = nibble(modes, 4);
    m_TextureMagMode = nibble(modes, 8);
    m_SourceBlend = nibble(modes, 12);
    m_DestBlend = nibble(modes, 16);
    m_ShadeMode = nibble(modes, 20);
    m_FillMode = nibble(modes, 24);
    m_TextureAddressMode = nibble(modes, 28);
    const uint32_t flags = chunk->ReadDword();
    // The batch bit describes the material's place in a live queue, never the file's.
    m_Flags = (m_Flags & ~0xFFu) | (flags & 0xFF & ~FlagSprite3DQueued) | (m_Flags & FlagSprite3DQueued);
    SetZFunc(nibble(flags, 8));
    const int alphaFunc = nibble(flags, 16);
    // Zero is not a compare function, so it is read as the one that lets all pixels pass.
    SetAlphaFunc(alphaFunc == 0 ? CompareAlways : alphaFunc);
    m_AlphaRef = static_cast<uint8_t>(flags >> 24);
}

// Reads the layout used before version 5. The alpha function, alpha reference and effect are not
// part of it and are given fixed values, so nothing of the material's earlier state remains in
// them.
void ROXMaterial::LoadOlderMainSection(OXStateChunk* chunk, int dataVersion)
{
    for (NuColor* color : {&m_MaterialData.Diffuse, &m_MaterialData.Ambient, &m_Specular, &m_MaterialData.Emissive}) {
        // Filled with the present colour and applied only if the read succeeds, so a failed read
        // leaves the colour unchanged.
        float components[4] = {color->r, color->g, color->b, color->a};
        if (chunk->ReadAndFillBuffer(static_cast<int>(sizeof(components)), components))
            color->Set(components[0], components[1], components[2], components[3]);
    }
    SetPower(chunk->ReadFloat());
    m_Textures[0] = ReadTexture(chunk);
    uint32_t lowFlags = chunk->ReadDword() & 0xFF;
    // The list follows the order of the integers in the chunk; moving an entry would load one mode
    // into another.
    int32_t* modes[] = {&m_TextureBlendMode, &m_TextureMinMode, &m_TextureMagMode, &m_SourceBlend, &m_DestBlend,
                        &m_ShadeMode, &m_FillMode, &m_TextureAddressMode};
    for (int32_t* mode : modes)
        *mode = chunk->ReadInt();
    m_TextureBorderColor = chunk->ReadDword();
    const int zFunc = chunk->ReadInt();

    // Below version 4 a low byte of 0 or 1 lacks two bits that are expected now, so 1 becomes 7
    // and 0 becomes 6. Other values are kept.
    if (dataVersion < 4) {
        if (lowFlags == 1)
            lowFlags = 7;
        else if (lowFlags == 0)
            lowFlags = 6;
    }
    m_Flags = (m_Flags & ~0xFFu) | (lowFlags & ~FlagSprite3DQueued) | (m_Flags & FlagSprite3DQueued);
    // If the chunk has an effect section, Load sets the number again afterwards.
    m_Flags &= ~(EffectMask << EffectShift);
    SetZFunc(zFunc == 0 ? CompareLessEqual : zFunc);
    SetAlphaFunc(CompareAlways);
    m_AlphaRef = 0;
    if (dataVersion < 4) {
        // Factors of one and zero would draw a translucent colour as opaque. A diffuse alpha of
        // 0.5 with blends 2 and 1 therefore becomes blends 5 and 6, and the next test then
        // switches blending on.
        if (m_MaterialData.Diffuse.a < 1.0f && m_SourceBlend == BlendOne && m_DestBlend == BlendZero) {
            m_SourceBlend = BlendSourceAlpha;
            m_DestBlend = BlendInverseSourceAlpha;
        }
        // Runs after the factors are corrected, so that it also catches materials changed just
        // above.
        if (m_DestBlend != BlendZero)
            m_Flags = (m_Flags & ~FlagZWrite) | FlagAlphaBlend;
    }
}

OXERROR ROXMaterial::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXMaterial::Load(chunk, file);
    // Emptied first because the extra textures are saved only when there are any; without that
    // section the old pointers would remain.
    for (OXTexture*& texture : m_Textures)
        texture = nullptr;
    if (chunk->SeekIdentifier(MainIdentifier)) {
        const int version = chunk->GetDataVersion();
        if (version >= FirstPackedLayoutVersion)
            LoadMainSection(chunk);
        else
            LoadOlderMainSection(chunk, version);
        // Limits the shade mode to the highest one supported, so a stored 3 becomes 2.
        if (m_ShadeMode > ShadeGouraud)
            m_ShadeMode = ShadeGouraud;
    }
    if (chunk->SeekIdentifier(ExtraTexturesIdentifier))
        for (int index = 1; index < TextureCount; ++index)
            m_Textures[index] = ReadTexture(chunk);
    if (chunk->SeekIdentifier(EffectIdentifier))
        SetEffect(static_cast<int>(chunk->ReadDword()));
    if (chunk->SeekIdentifier(EffectParameterIdentifier)) {
        // The parameter must be in place before SetEffect runs, which would otherwise create a new
        // one and lose the saved settings. The object is read before the number, as Save wrote
        // them.
        m_EffectParameter = OXParameter::Cast(chunk->ReadObjectOfClass(m_Context, OXCID_PARAMETER));
        SetEffect(static_cast<int>(chunk->ReadDword()));
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* ROXMaterial::CreateInstance(OXContext* context) { return new (std::nothrow) ROXMaterial(context); }

// Materials hold plain texture pointers, so the class asks to be notified about textures;
// CheckPreDeletion is where the pointers to dying ones are dropped.
void ROXMaterial::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_TEXTURE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x55AB12CD, 0x22AE6A8B));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

namespace {

// The position matches the option bit: entry 0 names bit 0x1, which PrepareDependencies and
// RemapDependencies test. A new option needs an entry here and a test in both.
constexpr const char* DependencyNames[] = {"Texture"};

} // namespace

const char* ROXMaterial::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

// Counts the same array that supplies the names, so the two cannot drift apart.
int ROXMaterial::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
