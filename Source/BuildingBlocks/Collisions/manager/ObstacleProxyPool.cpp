/*
 * Hands out proxies at fixed addresses. Take pops from the first block with a free proxy and adds
 * a block when none has one; Release finds the owning block by address range and pushes the proxy
 * back on that block's free list.
 */
#include "ObstacleProxyPool.h"

#include <new>

ObstacleProxyPool::Block* ObstacleProxyPool::NewBlock()
{
    Block* block = new (std::nothrow) Block;
    if (!block)
        return nullptr;
    // Threading from the last slot down leaves slot 0 at the head, so a new block gives out its
    // proxies in address order.
    for (int index = BlockSize - 1; index >= 0; --index) {
        block->Proxies[index].NextFree = block->FreeList;
        block->FreeList = &block->Proxies[index];
    }
    block->FreeCount = BlockSize;
    m_Blocks.PushBack(block);
    return block;
}

ObstacleProxyPool::Block* ObstacleProxyPool::BlockOf(const ObstacleProxy* proxy) const
{
    for (Block* block : m_Blocks)
        if (proxy >= block->Proxies && proxy < block->Proxies + BlockSize)
            return block;
    return nullptr;
}

ObstacleProxy* ObstacleProxyPool::Take()
{
    Block* chosen = nullptr;
    for (Block* block : m_Blocks)
        if (block->FreeCount > 0) {
            chosen = block;
            break;
        }
    if (!chosen)
        chosen = NewBlock();
    if (!chosen)
        return nullptr;
    ObstacleProxy* proxy = chosen->FreeList;
    chosen->FreeList = proxy->NextFree;
    --chosen->FreeCount;
    *proxy = ObstacleProxy();
    return proxy;
}

void ObstacleProxyPool::Release(ObstacleProxy* proxy)
{
    Block* block = proxy ? BlockOf(proxy) : nullptr;
    // Null and pointers outside every block are ignored.
    if (!block)
        return;
    proxy->Entity = nullptr;
    proxy->NextFree = block->FreeList;
    block->FreeList = proxy;
    ++block->FreeCount;
}

void ObstacleProxyPool::Clear()
{
    for (Block* block : m_Blocks)
        delete block;
    m_Blocks.Clear();
}
