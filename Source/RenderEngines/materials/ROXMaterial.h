/*
 * Declares an OXMaterial whose inline setters only store values in the object; the rasterizer
 * comes in when SetAsCurrent is called with a render context, which works through the private
 * steps for effect, textures, primitive, alpha test and blend states. On/off settings, the effect
 * number and two comparison functions share one packed word, m_Flags, so a write to one of them
 * has to leave its neighbours alone. Textures, modes and colours have fields of their own. Two
 * pieces of state reach beyond the object: the batch of queued sprites that the render context
 * works on, and one static transparency flag common to all materials.
 */
#pragma once
// The render engine's material: turns its colours, textures, modes and
// effect into rasterizer state, and saves them.
#include "NuColor.h"
#include "NuMatrix.h"
#include "OXMaterial.h"
#include "OXRasterizerTypes.h"
#include "XArray.h"

#include <cstdint>

class OXRasterizerContext;
class ROX3dEntity;
class ROXRenderContext;
class ROXRenderManager;

// One vertex of a queued 3D sprite: transformed position, colours and one
// texture-coordinate pair.
struct ROXSprite3DBatchVertex {
    float Position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t Diffuse = 0;
    uint32_t Specular = 0;
    float U = 0.0f;
    float V = 0.0f;
};
// Four position floats take 16 bytes, the two packed colours 8 and the coordinate pair 8, which
// gives 32. A field added or resized stops the build here, so the vertex stride cannot change
// unnoticed.
static_assert(sizeof(ROXSprite3DBatchVertex) == 32);

// The 3D sprites drawn with one material since its batch was last drawn;
// four vertices a sprite. The render context's batching fills and draws it.
struct ROXSprite3DBatch {
    XArray<ROXSprite3DBatchVertex> Vertices;
    // Indices of 16 bits reach vertices 0 to 65535, so at four vertices a sprite one batch can
    // address at most 16384 sprites.
    XArray<uint16_t> Indices;
    int32_t SpriteCount = 0;
    int32_t Clip = 0;
    // The vertices' colours no longer match the material's.
    int32_t ColorStale = 1;
};

class ROXMaterial : public OXMaterial
{
public:
    // The switches take bits 0 to 5 of m_Flags. Bits 8 to 23 belong to the packed fields, so a new
    // switch must stay out of that range.
    static constexpr uint32_t FlagTwoSided = 0x1;
    static constexpr uint32_t FlagZWrite = 0x2;
    static constexpr uint32_t FlagPerspectiveCorrection = 0x4;
    static constexpr uint32_t FlagAlphaBlend = 0x8;
    static constexpr uint32_t FlagAlphaTest = 0x10;
    static constexpr uint32_t FlagSprite3DQueued = 0x20;
    // Depth write (0x2) and perspective correction (0x4) start on. The remaining bits, 0x410000,
    // put 4 in the Z function field and 8 in the alpha function field; the effect field is 0.
    static constexpr uint32_t DefaultFlags = 0x410006;
    // Effect flags a set-up answers.
    static constexpr uint32_t EffectSetsCoordinates = 0x1;
    // These bits belong to the value SetUpEffect returns, not to m_Flags, where 0x1 and 0x2 mean
    // two-sided and depth write. An effect that sets both coordinates and stages answers 0x3.
    static constexpr uint32_t EffectSetsStages = 0x2;

    explicit ROXMaterial(OXContext* context, const char* name = nullptr);
    ~ROXMaterial() override;
    // A memberwise copy would leave two materials holding the same batch and effect parameter
    // pointers, so duplication goes through Copy instead.
    ROXMaterial(const ROXMaterial&) = delete;
    ROXMaterial& operator=(const ROXMaterial&) = delete;

    // OXObject slots.
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // OXMaterial.
    float GetPower() override { return m_MaterialData.SpecularPower; }
    void SetPower(float power) override;
    const NuColor& GetAmbient() override { return m_MaterialData.Ambient; }
    void SetAmbient(const NuColor& color) override { m_MaterialData.Ambient = color; }
    const NuColor& GetDiffuse() override { return m_MaterialData.Diffuse; }
    void SetDiffuse(const NuColor& color) override;
    // Reads m_Specular, which is stored outside m_MaterialData, unlike the ambient, diffuse and
    // emissive colours.
    const NuColor& GetSpecular() override { return m_Specular; }
    void SetSpecular(const NuColor& color) override;
    const NuColor& GetEmissive() override { return m_MaterialData.Emissive; }
    void SetEmissive(const NuColor& color) override { m_MaterialData.Emissive = color; }
    OXTexture* GetTexture(int index = 0) override;
    int SetTexture(int index, OXTexture* texture) override;
    // Writes slot 0 directly, with no index to check. Null empties the slot, and no reference is
    // counted here.
    void SetTexture0(OXTexture* texture) override { m_Textures[0] = texture; }
    void SetTextureBlendMode(int mode) override { m_TextureBlendMode = mode; }
    int GetTextureBlendMode() override { return m_TextureBlendMode; }
    void SetTextureMinMode(int mode) override { m_TextureMinMode = mode; }
    int GetTextureMinMode() override { return m_TextureMinMode; }
    void SetTextureMagMode(int mode) override { m_TextureMagMode = mode; }
    int GetTextureMagMode() override { return m_TextureMagMode; }
    void SetTextureAddressMode(int mode) override { m_TextureAddressMode = mode; }
    int GetTextureAddressMode() override { return m_TextureAddressMode; }
    void SetTextureBorderColor(uint32_t color) override { m_TextureBorderColor = color; }
    uint32_t GetTextureBorderColor() override { return m_TextureBorderColor; }
    void SetSourceBlend(int blend) override { m_SourceBlend = blend; }
    void SetDestBlend(int blend) override;
    int GetSourceBlend() override { return m_SourceBlend; }
    int GetDestBlend() override { return m_DestBlend; }
    int IsTwoSided() override { return HasFlag(FlagTwoSided); }
    void SetTwoSided(int twoSided) override { SetFlag(FlagTwoSided, twoSided); }
    int ZWriteEnabled() override { return HasFlag(FlagZWrite); }
    void EnableZWrite(int enable = 1) override { SetFlag(FlagZWrite, enable); }
    int AlphaBlendEnabled() override { return HasFlag(FlagAlphaBlend); }
    void EnableAlphaBlend(int enable = 1) override;
    // Shifts the field down to bit 0 and masks off the alpha function above it. With the default
    // flags, 0x410006 >> 14 is 0x104, and masking with 0x1F leaves 4.
    int GetZFunc() override { return static_cast<int>((m_Flags >> ZFuncShift) & FieldMask); }
    void SetZFunc(int comparison) override { SetField(ZFuncShift, comparison); }
    int PerspectiveCorrectionEnabled() override { return HasFlag(FlagPerspectiveCorrection); }
    void EnablePerspectiveCorrection(int enable = 1) override { SetFlag(FlagPerspectiveCorrection, enable); }
    void SetFillMode(int mode) override { m_FillMode = mode; }
    int GetFillMode() override { return m_FillMode; }
    void SetShadeMode(int mode) override { m_ShadeMode = mode; }
    int GetShadeMode() override { return m_ShadeMode; }
    int SetAsCurrent(OXRenderContext* renderContext, int lit = 1, int textureStage = 0) override;
    int IsAlphaTransparent() override;
    int AlphaTestEnabled() override { return HasFlag(FlagAlphaTest); }
    void EnableAlphaTest(int enable = 1) override;
    int GetAlphaFunc() override { return static_cast<int>((m_Flags >> AlphaFuncShift) & FieldMask); }
    void SetAlphaFunc(int comparison) override { SetField(AlphaFuncShift, comparison); }
    uint8_t GetAlphaRef() override { return m_AlphaRef; }
    // Keeps the low byte only: 256 becomes 0 and -1 becomes 255.
    void SetAlphaRef(int reference) override { m_AlphaRef = static_cast<uint8_t>(reference & 0xFF); }
    void SetCallback(OX_MATERIALCALLBACK callback, void* argument) override;
    OX_MATERIALCALLBACK GetCallback(void** argument = nullptr) override;
    void SetEffect(int effect) override;
    // The effect field is six bits wide, so it has its own mask and holds 0 to 63; FieldMask would
    // cut off its top bit.
    int GetEffect() override { return static_cast<int>((m_Flags >> EffectShift) & EffectMask); }
    OXParameter* GetEffectParameter() override;

    // A mesh channel drawn with its own blend: hands back the current
    // blends and flags, turns depth write off and alpha blending on.
    void SetTemporaryBlend(int sourceBlend, int destBlend, int* oldSource, int* oldDest, uint32_t* oldFlags);
    // Takes the three values SetTemporaryBlend handed out. The material has no field that
    // remembers them, so the caller must hold them until the channel is drawn, and nested uses
    // must be undone in reverse order.
    void RestoreBlend(int sourceBlend, int destBlend, uint32_t flags);

    const OXMaterialData& GetMaterialData() const { return m_MaterialData; }
    uint32_t GetFlags() const { return m_Flags; }
    // Adds first and removes second, so a bit named in both arguments ends up cleared. It writes
    // whole bits, packed fields included, and does not touch the transparency flag.
    void ModifyFlags(uint32_t add, uint32_t remove) { m_Flags = (m_Flags | add) & ~remove; }
    // The batch of queued 3D sprites, made on first use when `create`.
    ROXSprite3DBatch* GetSprite3DBatch(int create = 0);

    // Texture-coordinate generation of a stage (NU_TSS_TEXCOORDINDEX modes
    // and the stage's texture matrix) relative to a referential entity.
    static void TexGen(ROXRenderContext* renderContext, int type, ROX3dEntity* referential, int stage);

    // Set when a transparency-related setting of any material changed;
    // meshes recompute their transparency while it is set, the scene
    // drawing clears it.
    static int TransparencyChanged() { return m_TransparencyChanged; }
    // Clears the flag for all materials at once, so it must come after the meshes that depend on
    // the change have recomputed.
    static void ClearTransparencyChanged() { m_TransparencyChanged = 0; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Material"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXMaterial* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 30;

private:
    static constexpr int TextureCount = 4;
    // The packed fields lie side by side: effect in bits 8 to 13, Z function in 14 to 18, alpha
    // function in 19 to 23. Widening one means moving those above it.
    static constexpr int EffectShift = 8;
    static constexpr uint32_t EffectMask = 0x3F;
    static constexpr int ZFuncShift = 14;
    static constexpr int AlphaFuncShift = 19;
    static constexpr uint32_t FieldMask = 0x1F;

    // Answers 1 or 0 and not the raw bit, so FlagAlphaTest gives 1 rather than 0x10.
    int HasFlag(uint32_t flag) const { return (m_Flags & flag) ? 1 : 0; }
    void SetFlag(uint32_t flag, int on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    // Empties the five-bit field before writing, since or-ing alone would mix old and new values.
    // The value is masked too, so 0x21 is stored as 1 instead of spilling into the next field.
    void SetField(int shift, int value)
    {
        m_Flags = (m_Flags & ~(FieldMask << shift)) | ((static_cast<uint32_t>(value) & FieldMask) << shift);
    }
    void UpdateSpecularInUse();
    void MarkBatchColorStale();
    ROXRenderManager* RenderManager() const;

    // SetAsCurrent's steps.
    uint32_t SetUpEffect(ROXRenderContext* renderContext, int stage);
    // Needs the flags SetUpEffect answers, so it has to run after that step; they tell it which of
    // the coordinates and stages the effect has already set.
    int SetTextureStages(ROXRenderContext* renderContext, int stage, uint32_t effectFlags);
    void SetPrimitiveStates(OXRasterizerContext* rasterizer);
    void SetAlphaTestStates(OXRasterizerContext* rasterizer);
    void SetBlendStates(OXRasterizerContext* rasterizer, int stage);

    // The built-in effects; each answers its effect flags.
    uint32_t TexGenEffect(ROXRenderContext* renderContext, int stage, int withReferential);
    uint32_t BumpMapEffect(ROXRenderContext* renderContext);
    uint32_t DotProduct3Effect(ROXRenderContext* renderContext, int stage);
    uint32_t CombineTexturesEffect(ROXRenderContext* renderContext, int stage);
    void SetSamplerStates(OXRasterizerContext* rasterizer, int stage);
    int SetStageTexture(ROXRenderContext* renderContext, int index, int stage);

    void SaveMainSection(OXStateChunk* chunk);
    void LoadMainSection(OXStateChunk* chunk);
    void LoadOlderMainSection(OXStateChunk* chunk, int dataVersion);
    OXTexture* ReadTexture(OXStateChunk* chunk);

    OXTexture* m_Textures[TextureCount] = {};
    OXMaterialData m_MaterialData;
    NuColor m_Specular{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t m_TextureBlendMode = 4;
    int32_t m_TextureMinMode = 2;
    int32_t m_TextureMagMode = 2;
    int32_t m_SourceBlend = 2;
    int32_t m_DestBlend = 1;
    int32_t m_ShadeMode = 2;
    int32_t m_FillMode = 3;
    int32_t m_TextureAddressMode = 1;
    uint32_t m_TextureBorderColor = 0;
    uint32_t m_Flags = DefaultFlags;
    uint8_t m_AlphaRef = 0;
    // Null until a batch is asked for, so code that only looks for queued sprites has to expect
    // null.
    ROXSprite3DBatch* m_Sprite3DBatch = nullptr;
    OX_MATERIALCALLBACK m_Callback = nullptr;
    void* m_CallbackArgument = nullptr;
    OXParameter* m_EffectParameter = nullptr;

    static inline int m_TransparencyChanged = 0;
};
