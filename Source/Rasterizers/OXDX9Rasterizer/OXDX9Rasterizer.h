#pragma once
// The Direct3D 9 rasterizer: the Direct3D object, one driver per adapter,
// a reference on the shared D3DX library and the stage-blend table.
#include "NuD3D9.h"
#include "OXRasterizer.h"

#include <cstdint>

// Texture-stage operations that stand in for a frame-buffer blend, in
// Direct3D 9 numbering.
struct OXDX9StageBlend {
    uint32_t ColorOp;
    uint32_t ColorArg1;
    uint32_t ColorArg2;
    uint32_t AlphaOp;
    uint32_t AlphaArg1;
    uint32_t AlphaArg2;
};

class OXDX9Rasterizer : public OXRasterizer
{
public:
    static constexpr int StageBlendCount = 256;

    OXDX9Rasterizer();
    ~OXDX9Rasterizer() override;

    int Start(void* mainWindow) override;
    void Close() override;

    // Index: source blend << 4 | destination blend (D3DBLEND numbering).
    // Null when the blend has no single-stage equivalent.
    const OXDX9StageBlend* GetStageBlend(int index) const;

    int32_t m_Started = 0;
    IDirect3D9* m_Direct3D = nullptr;
    void* m_D3DXLibrary = nullptr; // set while this rasterizer holds a reference on D3DX
    OXDX9StageBlend* m_StageBlends[StageBlendCount] = {};

private:
    void InitStageBlendTable();
    void FreeStageBlendTable();
    void CreateDrivers();
};
