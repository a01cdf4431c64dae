#pragma once
// The proxies of an obstacle index, taken from blocks of 102 that never
// move, so that endpoints may refer to a proxy's box. Each block keeps the
// list of its free proxies; a freed proxy returns to its own block.
#include "ObstacleProxy.h"
#include "XArray.h"

class ObstacleProxyPool
{
public:
    static constexpr int BlockSize = 102;

    ObstacleProxyPool() = default;
    ~ObstacleProxyPool() { Clear(); }
    ObstacleProxyPool(const ObstacleProxyPool&) = delete;
    ObstacleProxyPool& operator=(const ObstacleProxyPool&) = delete;

    // A proxy set to its initial state; null when memory is exhausted.
    ObstacleProxy* Take();
    void Release(ObstacleProxy* proxy);
    // Releases every block.
    void Clear();
    int GetBlockCount() const { return m_Blocks.Size(); }

private:
    struct Block
    {
        ObstacleProxy Proxies[BlockSize];
        ObstacleProxy* FreeList = nullptr;
        int FreeCount = 0;
    };

    Block* NewBlock();
    Block* BlockOf(const ObstacleProxy* proxy) const;

    XArray<Block*> m_Blocks;
};
