/*
 * Gives a scene entity the light interface through short accessors over one record, a flags word
 * and a power factor. Setters change only this stored state; the rasterizer sees a change at the
 * next call of Setup, which the owner of the light slots has to make. Saving and loading go
 * through the two section identifiers declared at the end of the class.
 */
#pragma once
// A light source placed in the scene. Its parameters are kept in the record
// a rasterizer light slot takes.
#include "OXLight.h"
#include "OXRasterizerTypes.h"
#include "ROX3dEntity.h"

#include <cstdint>

class OXRasterizerContext;

class ROXLight : public ROX3dEntity, public virtual OXLight
{
public:
    // Switches start at bit 8 because the low byte of the saved word holds the type. A new switch
    // below 0x100 would be lost on saving.
    static constexpr uint32_t FlagActive = 0x100;
    static constexpr uint32_t FlagSpecular = 0x200;

    explicit ROXLight(OXContext* context, const char* name = nullptr);
    ~ROXLight() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // No setter checks its value.
    void SetColor(const NuColor& color) override { m_LightData.Diffuse = color; }
    // The reference points into the record, so it follows later colour changes and must not
    // outlive the light.
    const NuColor& GetColor() override { return m_LightData.Diffuse; }
    void SetConstantAttenuation(float value) override { m_LightData.Attenuation0 = value; }
    void SetLinearAttenuation(float value) override { m_LightData.Attenuation1 = value; }
    void SetQuadraticAttenuation(float value) override { m_LightData.Attenuation2 = value; }
    float GetConstantAttenuation() override { return m_LightData.Attenuation0; }
    float GetLinearAttenuation() override { return m_LightData.Attenuation1; }
    float GetQuadraticAttenuation() override { return m_LightData.Attenuation2; }
    int GetType() override { return m_LightData.Type; }
    void SetType(int type) override { m_LightData.Type = type; }
    float GetRange() override { return m_LightData.Range; }
    void SetRange(float range) override { m_LightData.Range = range; }
    float GetHotSpot() override { return m_LightData.HotSpot; }
    float GetFallOff() override { return m_LightData.FallOff; }
    void SetHotSpot(float angle) override { m_LightData.HotSpot = angle; }
    void SetFallOff(float angle) override { m_LightData.FallOff = angle; }
    float GetFallOffShape() override { return m_LightData.FallOffShape; }
    void SetFallOffShape(float shape) override { m_LightData.FallOffShape = shape; }
    void Activate(int active) override;
    int GetActivity() override { return (m_Flags & FlagActive) ? 1 : 0; }
    void SetSpecularFlag(int specular) override;
    int GetSpecularFlag() override { return (m_Flags & FlagSpecular) ? 1 : 0; }
    // This class keeps no target: the getter gives null and the setter ignores its argument.
    // Direction comes from the entity's world matrix.
    OX3dEntity* GetTarget() override { return nullptr; }
    void SetTarget(OX3dEntity*) override {}
    float GetLightPower() override { return m_LightPower; }
    // Power 0 does not switch the light off: Setup still fills the slot, with a black colour. Use
    // Activate(0) to leave the slot unloaded.
    void SetLightPower(float power) override { m_LightPower = power; }

    // Loads the light into slot `index` of the rasterizer context: 1 when
    // loaded, 0 when the light is hidden, inactive or (unless directional)
    // without attenuation, and then nothing is loaded.
    int Setup(OXRasterizerContext* rasterizerContext, int index);
    // The record as the last Setup left it.
    const OXLightData& GetLightData() const { return m_LightData; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Light"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXLight* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 38;

    // Covers bits 22 to 27, which include both section identifiers below; any one of them makes
    // Save write the light's data when there is no file.
    static constexpr uint32_t SaveFlags = 0x0FC00000;
    static constexpr uint32_t MainIdentifier = 0x00400000;
    static constexpr uint32_t PowerIdentifier = 0x00800000;

private:
    // The two readers leave the type unchecked; Load checks it after either one has run.
    void LoadMainSection(OXStateChunk* chunk);
    void LoadOlderMainSection(OXStateChunk* chunk);

    OXLightData m_LightData;
    // A new light is active, has no specular part, and has a neutral power.
    uint32_t m_Flags = FlagActive;
    float m_LightPower = 1.0f;
};
