/*
 * Keeps a light's parameters in one rasterizer record, loads that record into a numbered light
 * slot and stores it in state chunks. Setup takes position and direction from the world matrix,
 * derives the specular colour, and applies the power to the diffuse colour just for the SetLight
 * call. Save packs type and switches into one word, and Load picks one of two readers by the
 * chunk's data version, then corrects a type outside the known range. The readers and Save depend
 * on the same field order, so they must change together.
 */
#include "ROXLight.h"

#include <new>

#include "NuMatrix.h"
#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXRasterizerContext.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

// Chunks of data version 5 and up hold the packed flags word and colour; lower versions hold one
// value per field.
constexpr int FirstPackedLayoutVersion = 5;
constexpr float MinimumAttenuation = 1e-5f;
constexpr uint32_t TypeMask = 0xFF;

// Alpha is forced to 255 whatever the colour holds: channel bytes 0x80, 0x40 and 0 for red, green
// and blue give 0xFF804000.
uint32_t PackOpaqueColor(const NuColor& color)
{
    return 0xFF000000u | NuColorChannelToByte(color.r) << 16 | NuColorChannelToByte(color.g) << 8 |
           NuColorChannelToByte(color.b);
}

// Takes alpha from the top byte, then red, green and blue: 0xFF804000 gives about 0.502, 0.251, 0
// and an alpha of 1.
NuColor UnpackColor(uint32_t argb)
{
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    return NuColor(channel(16), channel(8), channel(0), channel(24));
}

} // namespace

// OXRenderObject is a virtual base, so the most derived class has to construct it; a class derived
// from this one must name it in its own initialiser list too.
ROXLight::ROXLight(OXContext* context, const char* name) : OXRenderObject(context, name), ROX3dEntity(context, name) {}

ROXLight::~ROXLight() = default;

void ROXLight::Activate(int active)
{
    if (active)
        m_Flags |= FlagActive;
    else
        m_Flags &= ~FlagActive;
}

void ROXLight::SetSpecularFlag(int specular)
{
    if (specular)
        m_Flags |= FlagSpecular;
    else
        m_Flags &= ~FlagSpecular;
}

int ROXLight::Setup(OXRasterizerContext* rasterizerContext, int index)
{
    if (!rasterizerContext || !IsVisible())
        return 0;
    // The three factors are summed, so 0, 0, 0 is refused, while one factor of 1 with two zeros
    // passes. A directional light skips the test because its strength does not depend on distance.
    const float attenuation = m_LightData.Attenuation0 + m_LightData.Attenuation1 + m_LightData.Attenuation2;
    if (m_LightData.Type != OX_LIGHTDIREC && attenuation < MinimumAttenuation)
        return 0;
    if (!(m_Flags & FlagActive))
        return 0;
    const NuMatrix& world = GetWorldMatrix();
    // Row 3 of the world matrix is the translation and row 2 its z axis, so the light shines along
    // the entity's own z. The axis is not normalised here and keeps the entity's scale.
    m_LightData.Position = world.GetRow(3);
    m_LightData.Direction = world.GetRow(2);
    if (m_Flags & FlagSpecular) {
        // Must run before the diffuse colour is scaled below, or the power would count twice:
        // power 2 and a red of 0.5 give a specular red of 1, not 2.
        m_LightData.Specular.r = m_LightPower * m_LightData.Diffuse.r;
        m_LightData.Specular.g = m_LightPower * m_LightData.Diffuse.g;
        m_LightData.Specular.b = m_LightPower * m_LightData.Diffuse.b;
    } else {
        m_LightData.Specular.r = m_LightData.Specular.g = m_LightData.Specular.b = 0.0f;
    }
    m_LightData.Specular.a = 1.0f;
    // The power scales the colour handed over, never the stored one.
    const NuColor diffuse = m_LightData.Diffuse;
    if (m_LightPower != 1.0f) {
        m_LightData.Diffuse.r *= m_LightPower;
        m_LightData.Diffuse.g *= m_LightPower;
        m_LightData.Diffuse.b *= m_LightPower;
        m_LightData.Diffuse.a *= m_LightPower;
    }
    // The index is not range-checked; it has to be zero or more, since -1 would turn into slot
    // 4294967295.
    const uint32_t slot = static_cast<uint32_t>(index);
    rasterizerContext->SetLight(slot, &m_LightData);
    rasterizerContext->EnableLight(slot, 1);
    // Without this restore each call would scale the result of the last one: at power 2 a red of
    // 0.5 would go to 1, then 2, then 4.
    m_LightData.Diffuse = diffuse;
    return 1;
}

// Persistence

// The type goes into the low byte of the flags word, and the cone values
// follow exactly when that byte reads back as a spot light.
OXStateChunk* ROXLight::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    // A save without a file writes light data only when the caller asks for one of the light's own
    // bits.
    if (!file && !(flags & SaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    const uint32_t storedType = static_cast<uint32_t>(m_LightData.Type) & TypeMask;
    chunk->WriteIdentifier(MainIdentifier);
    // The low byte of the flags is cleared before the type goes in: an active light of type 2 is
    // written as 0x102.
    chunk->WriteDword((m_Flags & ~TypeMask) | storedType);
    chunk->WriteDword(PackOpaqueColor(m_LightData.Diffuse));
    chunk->WriteFloat(m_LightData.Attenuation0);
    chunk->WriteFloat(m_LightData.Attenuation1);
    chunk->WriteFloat(m_LightData.Attenuation2);
    chunk->WriteFloat(m_LightData.Range);
    if (storedType == OX_LIGHTSPOT) {
        chunk->WriteFloat(m_LightData.FallOff);
        chunk->WriteFloat(m_LightData.HotSpot);
        chunk->WriteFloat(m_LightData.FallOffShape);
    }
    // A power of 1 takes no section, and the reader takes a missing section as 1.
    if (m_LightPower != 1.0f) {
        chunk->WriteIdentifier(PowerIdentifier);
        chunk->WriteFloat(m_LightPower);
    }
    // Only a plain light closes the chunk here. For a derived class the size is brought up to date
    // and the chunk stays open for that class to add its own data.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXLight::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (chunk->GetDataVersion() >= FirstPackedLayoutVersion)
        LoadMainSection(chunk);
    else
        LoadOlderMainSection(chunk);
    // Covers both readers: a type outside the range, such as 0 or 200, turns the light into a
    // point light instead of reaching the rasterizer.
    if (m_LightData.Type < OX_LIGHTPOINT || m_LightData.Type > OX_LIGHTDIREC)
        m_LightData.Type = OX_LIGHTPOINT;
    return OX_OK;
}

void ROXLight::LoadMainSection(OXStateChunk* chunk)
{
    // Without this section the record and flags keep the values they had before the load.
    if (chunk->SeekIdentifier(MainIdentifier)) {
        const uint32_t word = chunk->ReadDword();
        m_LightData.Type = static_cast<int32_t>(word & TypeMask);
        // Replaces the whole flags word, so activity and the specular switch both come from the
        // file.
        m_Flags = word & ~TypeMask;
        m_LightData.Diffuse = UnpackColor(chunk->ReadDword());
        m_LightData.Attenuation0 = chunk->ReadFloat();
        m_LightData.Attenuation1 = chunk->ReadFloat();
        m_LightData.Attenuation2 = chunk->ReadFloat();
        m_LightData.Range = chunk->ReadFloat();
        if (m_LightData.Type == OX_LIGHTSPOT) {
            m_LightData.FallOff = chunk->ReadFloat();
            m_LightData.HotSpot = chunk->ReadFloat();
            m_LightData.FallOffShape = chunk->ReadFloat();
        }
    }
    // Looked up on its own, outside the main section, so loading over a light with another power
    // still resets it to 1 when none is stored.
    m_LightPower = chunk->SeekIdentifier(PowerIdentifier) ? chunk->ReadFloat() : 1.0f;
}

// Here type, switches and colour channels are separate values, and the three cone values are
// present for every type, so they are read without a test.
void ROXLight::LoadOlderMainSection(OXStateChunk* chunk)
{
    if (chunk->SeekIdentifier(MainIdentifier)) {
        m_LightData.Type = chunk->ReadInt();
        m_LightData.Diffuse.r = chunk->ReadFloat();
        m_LightData.Diffuse.g = chunk->ReadFloat();
        m_LightData.Diffuse.b = chunk->ReadFloat();
        // The fourth colour value is read and dropped to keep the following reads aligned; the
        // alpha in the record stays as it was.
        chunk->ReadFloat();
        Activate(chunk->ReadInt());
        SetSpecularFlag(chunk->ReadInt());
        m_LightData.Attenuation0 = chunk->ReadFloat();
        m_LightData.Attenuation1 = chunk->ReadFloat();
        m_LightData.Attenuation2 = chunk->ReadFloat();
        m_LightData.Range = chunk->ReadFloat();
        m_LightData.FallOff = chunk->ReadFloat();
        m_LightData.HotSpot = chunk->ReadFloat();
        m_LightData.FallOffShape = chunk->ReadFloat();
    }
    m_LightPower = 1.0f;
}

int ROXLight::GetMemoryOccupation()
{
    return ROX3dEntity::GetMemoryOccupation() +
           static_cast<int>(sizeof(m_LightData) + sizeof(m_Flags) + sizeof(m_LightPower));
}

// The record travels; activity, the specular switch and the power stay.
OXERROR ROXLight::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    // A source that is not a light leaves the record alone, and the copy still reports success.
    if (ROXLight* light = Cast(&source))
        m_LightData = light->m_LightData;
    return OX_OK;
}

// Registration

OXObject* ROXLight::CreateInstance(OXContext* context) { return new (std::nothrow) ROXLight(context); }

void ROXLight::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4B6D412F, 0x5D1E1416)); }

const char* ROXLight::GetDependencies(int, int) { return nullptr; }

int ROXLight::GetDependenciesCount(int) { return 0; }

// The class id is tested first, so the cast is tried only on objects of this class or one derived
// from it.
ROXLight* ROXLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXLight>(object) : nullptr;
}
