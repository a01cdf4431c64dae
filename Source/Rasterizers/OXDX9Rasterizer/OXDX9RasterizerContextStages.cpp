// Texture binding and the stage states. The engine numbers its stage
// states as older Direct3D versions did, with filtering and addressing
// among them; those become sampler states here. Filter and blend-mode
// changes, made for every material, replay state blocks recorded once per
// device.
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9TextureDesc.h"

namespace {

// Exclusive upper bound: SetTextureStageState takes states 0 to 40 and answers 0 for others.
constexpr uint32_t StageStateCount = 41;
// Exclusive upper bound for combine presets, so 0 to 255 pass. SetStageBlend tests it before the
// value is narrowed to int.
constexpr int StageBlendLimit = 256;

// Engine stage states that are sampler states on this device.
struct SamplerTranslation {
    int State;
    D3DSAMPLERSTATETYPE Samplers[3];
    // How many entries of Samplers count. The rest are zero-filled and must not be sent, which is
    // why the caller loops to Count and not to the array's size.
    int Count;
};
constexpr SamplerTranslation SamplerTranslations[] = {
    {NU_TSS_ADDRESS, {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW}, 3},
    {NU_TSS_ADDRESSU, {D3DSAMP_ADDRESSU}, 1},
    {NU_TSS_ADDRESSV, {D3DSAMP_ADDRESSV}, 1},
    {NU_TSS_BORDERCOLOR, {D3DSAMP_BORDERCOLOR}, 1},
    {19, {D3DSAMP_MIPMAPLODBIAS}, 1},
    {20, {D3DSAMP_MAXMIPLEVEL}, 1},
    {21, {D3DSAMP_MAXANISOTROPY}, 1},
};

// A linear search; null means the state is not a sampler state and SetTextureStageState goes on to
// its switch. The value passes to the sampler unchanged, so just states whose values mean the same
// on both sides belong in the table.
const SamplerTranslation* FindSamplerTranslation(int state)
{
    for (const SamplerTranslation& translation : SamplerTranslations)
        if (translation.State == state)
            return &translation;
    return nullptr;
}

// Filters of the engine's filter values 1 to 7: magnification,
// minification and mip filter, each with its replacement under the
// options DisableFilter (minification) and DisableMipmap (mip filter).
struct FilterSetting {
    D3DTEXTUREFILTERTYPE Magnification;
    D3DTEXTUREFILTERTYPE Minification;
    D3DTEXTUREFILTERTYPE UnfilteredMinification;
    D3DTEXTUREFILTERTYPE Mip;
    D3DTEXTUREFILTERTYPE UnmippedMip;
    // False for value 7, which leaves the stage's mip filter as it was; the mip entries of that
    // row are not sent.
    bool SetsMip;
};
// Indexed by the filter value itself. Row 0 is a placeholder, as SetFilterStates returns before
// reading it. Value 5, for example, magnifies linearly, minifies by point and blends mip levels
// linearly; under DisableMipmap its mip filter becomes D3DTEXF_NONE.
constexpr FilterSetting FilterSettings[8] = {
    {},
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, D3DTEXF_NONE, true},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE, D3DTEXF_NONE, true},
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, true},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE, true},
    {D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE, true},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_NONE, true},
    {D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT, D3DTEXF_NONE, D3DTEXF_NONE, false},
};
constexpr uint32_t AnisotropicValue = 7;

// Stage operations of the engine's texture blend modes 1 to 9.
constexpr OXDX9StageBlend BlendModes[10] = {
    {},
    {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
    {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
    {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
    {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
    {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT},
};

} // namespace

// Answers 1 when the device took all six states.
int OXDX9RasterizerContext::SetStageOperations(DWORD stage, const OXDX9StageBlend& operations)
{
    // The single & is deliberate in effect: unlike &&, it evaluates each operand, so one refused
    // state does not keep the following ones from being sent.
    const bool set = SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_COLOROP, operations.ColorOp)) &
                     SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_COLORARG1, operations.ColorArg1)) &
                     SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_COLORARG2, operations.ColorArg2)) &
                     SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, operations.AlphaOp)) &
                     SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, operations.AlphaArg1)) &
                     SUCCEEDED(m_Device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, operations.AlphaArg2));
    return set ? 1 : 0;
}

// Texture 0, or a texture whose descriptor lacks OX_TEXTURE_VALID, unbinds the stage. The stage
// operations are adjusted along with the binding, so that a stage without a texture does not go on
// combining with one.
int OXDX9RasterizerContext::SetTexture(int texture, int stage)
{
    if (!m_Device || stage < 0 || static_cast<DWORD>(stage) >= m_DX9Driver->m_Caps.MaxSimultaneousTextures)
        return 0;
    OXRasterizerContext::SetTexture(texture, stage);
    const auto unit = static_cast<DWORD>(stage);
    const OXDX9TextureDesc* desc = texture != 0 ? TextureOf(texture) : nullptr;
    if (desc && (desc->Flags & OX_TEXTURE_VALID)) {
        if (FAILED(m_Device->SetTexture(unit, desc->Texture)))
            return 0;
        // Higher stages get just the texture here; their operations come from
        // SetTextureStageState.
        if (stage != 0)
            return 1;
        // A stage 0 that only passed its input on (after an untextured
        // draw) must show the texture again; a combination of its own stays.
        DWORD operation = 0;
        // D3DTOP_SELECTARG1 is what the unbinding branch below leaves on stage 0, so finding it,
        // or a disabled stage, calls for the modulating default. If the operation cannot be read,
        // the default is set as well.
        if (SUCCEEDED(m_Device->GetTextureStageState(0, D3DTSS_COLOROP, &operation)) &&
            operation != D3DTOP_DISABLE && operation != D3DTOP_SELECTARG1)
            return 1;
        return SetStageOperations(0, BlendModes[2]);
    }
    bool set = SUCCEEDED(m_Device->SetTexture(unit, nullptr));
    // In Direct3D 9 a disabled colour operation also ends the chain for the stages above it. Stage
    // 0 is therefore not disabled but passes the diffuse colour on, so that untextured geometry
    // still shows its vertex or lighting colour.
    if (stage != 0) {
        set &= SUCCEEDED(m_Device->SetTextureStageState(unit, D3DTSS_COLOROP, D3DTOP_DISABLE));
        set &= SUCCEEDED(m_Device->SetTextureStageState(unit, D3DTSS_ALPHAOP, D3DTOP_DISABLE));
    } else {
        set &= SUCCEEDED(m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
        set &= SUCCEEDED(m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE));
        set &= SUCCEEDED(m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1));
        set &= SUCCEEDED(m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE));
    }
    return set ? 1 : 0;
}

// The direct path behind the filter state blocks: RecordStateBlocks runs it to fill them, and
// SetTextureStageState falls back on it when a block is absent or an option rules the block out.
// Device failures are not reported; the answer is 1.
int OXDX9RasterizerContext::SetFilterStates(DWORD stage, int state, uint32_t value)
{
    // Value 0 leaves the stage's filters untouched.
    if (value == 0)
        return 1;
    // Relies on SetTextureStageState having refused values of FilterValueCount and above; nothing
    // here checks the index.
    const FilterSetting& setting = FilterSettings[value];
    // A device that reports 0 still gets 1, the lowest anisotropy Direct3D accepts.
    const DWORD anisotropy = m_DX9Driver->m_Caps.MaxAnisotropy ? m_DX9Driver->m_Caps.MaxAnisotropy : 1;
    if (state == NU_TSS_MAGFILTER) {
        m_Device->SetSamplerState(stage, D3DSAMP_MAGFILTER, setting.Magnification);
    } else {
        m_Device->SetSamplerState(stage, D3DSAMP_MINFILTER,
                                  m_DisableFilter ? setting.UnfilteredMinification : setting.Minification);
        if (setting.SetsMip)
            m_Device->SetSamplerState(stage, D3DSAMP_MIPFILTER, m_DisableMipmap ? setting.UnmippedMip : setting.Mip);
    }
    // Sent for magnification and minification alike, since either may be the one that turns
    // anisotropic filtering on. It replaces a limit set earlier through state 21.
    if (value == AnisotropicValue)
        m_Device->SetSamplerState(stage, D3DSAMP_MAXANISOTROPY, anisotropy);
    return 1;
}

// Applies a combine preset looked up in the rasterizer. Answers 0 for a value out of range or
// without a preset, and then leaves the stage unchanged.
int OXDX9RasterizerContext::SetStageBlend(DWORD stage, uint32_t value)
{
    if (value >= StageBlendLimit)
        return 0;
    if (value == 0) {
        m_Device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        return 1;
    }
    const OXDX9StageBlend* blend = m_Rasterizer ? m_Rasterizer->GetStageBlend(static_cast<int>(value)) : nullptr;
    if (!blend)
        return 0;
    SetStageOperations(stage, *blend);
    DWORD passes = 0;
    // ValidateDevice judges the device's whole current stage setup, not this stage alone, so the
    // operations have to be set before it is asked. A combination the hardware cannot draw ends
    // with the stage disabled, and the answer is still 1.
    if (FAILED(m_Device->ValidateDevice(&passes))) {
        m_Device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    return 1;
}

int OXDX9RasterizerContext::SetTextureStageState(int stage, int state, uint32_t value)
{
    if (!m_Device || stage < 0 || static_cast<DWORD>(stage) >= m_DX9Driver->m_Caps.MaxSimultaneousTextures ||
        state < 0 || static_cast<uint32_t>(state) >= StageStateCount)
        return 0;
    // Checked before anything is stored or sent, because the value indexes the block arrays and
    // FilterSettings.
    if ((state == NU_TSS_MAGFILTER || state == NU_TSS_MINFILTER) && value >= FilterValueCount)
        return 0;
    if (state == NU_TSS_TEXTUREBLENDMODE && value >= BlendModeCount)
        return 0;
    OXRasterizerContext::SetTextureStageState(stage, state, value);
    const auto unit = static_cast<DWORD>(stage);
    // Must come before the switch: the default case would hand these numbers to the device as
    // texture stage states.
    if (const SamplerTranslation* translation = FindSamplerTranslation(state)) {
        for (int index = 0; index < translation->Count; ++index)
            m_Device->SetSamplerState(unit, translation->Samplers[index], value);
        return 1;
    }
    switch (state) {
    case NU_TSS_MAGFILTER:
        if (m_DisableFilter) {
            // Set, and yet answered as refused.
            m_Device->SetSamplerState(unit, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            return 0;
        }
        // An empty slot means recording failed or is under way; the states are then set one by
        // one.
        if (IDirect3DStateBlock9* block = m_MagFilterBlocks[value][stage])
            return SUCCEEDED(block->Apply()) ? 1 : 0;
        return SetFilterStates(unit, state, value);
    case NU_TSS_MINFILTER:
        // With either option on, the blocks are passed over and SetFilterStates picks the
        // replacement filters from the options as they stand now.
        if (!m_DisableFilter && !m_DisableMipmap)
            if (IDirect3DStateBlock9* block = m_MinFilterBlocks[value][stage])
                return SUCCEEDED(block->Apply()) ? 1 : 0;
        return SetFilterStates(unit, state, value);
    case NU_TSS_TEXTUREBLENDMODE:
        if (IDirect3DStateBlock9* block = m_BlendBlocks[value][stage])
            return SUCCEEDED(block->Apply()) ? 1 : 0;
        // Mode 0 has no operations of its own and leaves the stage as it is, which is also what
        // its recorded block does.
        if (value != 0)
            SetStageOperations(unit, BlendModes[value]);
        return 1;
    case NU_TSS_COMBINEPRESET:
        return SetStageBlend(unit, value);
    // Other states keep their number, so the engine's value has to equal the D3DTSS one.
    default:
        return SUCCEEDED(m_Device->SetTextureStageState(unit, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value)) ? 1
                                                                                                                 : 0;
    }
}

// Fills the slots that SetTextureStageState replays. The slots must be empty on entry: a filled
// one would make that method apply the old block in the middle of a recording, and the assignment
// would drop its reference.
void OXDX9RasterizerContext::RecordStateBlocks()
{
    const auto record = [this](IDirect3DStateBlock9*& slot, int stage, int state, uint32_t value) {
        if (FAILED(m_Device->BeginStateBlock()))
            return;
        // Between BeginStateBlock and EndStateBlock the device records these calls and does not
        // carry them out. The slot is still null here, so the call takes the direct path.
        SetTextureStageState(stage, state, value);
        IDirect3DStateBlock9* block = nullptr;
        // The slot takes over the reference. After a failure it stays null, and later changes use
        // the direct path.
        if (SUCCEEDED(m_Device->EndStateBlock(&block)))
            slot = block;
        else if (block)
            block->Release();
    };
    // For stages beyond the device's texture limit SetTextureStageState returns early, which
    // leaves their blocks empty. The same check keeps them from being applied.
    for (int stage = 0; stage < StageCount; ++stage) {
        for (int value = 0; value < FilterValueCount; ++value)
            record(m_MinFilterBlocks[value][stage], stage, NU_TSS_MINFILTER, static_cast<uint32_t>(value));
        for (int value = 0; value < FilterValueCount; ++value)
            record(m_MagFilterBlocks[value][stage], stage, NU_TSS_MAGFILTER, static_cast<uint32_t>(value));
        for (int mode = 0; mode < BlendModeCount; ++mode)
            record(m_BlendBlocks[mode][stage], stage, NU_TSS_TEXTUREBLENDMODE, static_cast<uint32_t>(mode));
    }
}
