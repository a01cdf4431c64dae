#pragma once
// Translation between draw-primitive data and interleaved vertex buffers.
#include "OXRasterizerTypes.h"
#include "OXVertexBufferDesc.h"

#include <cstdint>

// The vertex format a vertex buffer needs for vertices of these draw flags.
NU_VERTEX_FORMAT GetVertexFormatFromFlags(uint32_t drawFlags, uint32_t& vertexSize);

// Interleaves the record's components into destination; returns the end of
// the written block.
uint8_t* CopyDrawPrimitiveToVertexBuffer(uint8_t* destination, NU_VERTEX_FORMAT format, uint32_t vertexSize,
                                         const OXDrawPrimitiveData& data);

// Points the record's components into interleaved vertex memory.
void SetDrawPrimitivePointers(void* memory, const OXVertexBufferDesc& desc, OXDrawPrimitiveData& data);
