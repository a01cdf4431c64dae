/*
 * Gives the blocks their way to the manager, to raw input values and to the player's windows.
 * Nothing is cached: the manager and the windows are looked up through the context on each call,
 * so a block works with whatever the context holds at that moment.
 */
#include "InterfaceManagerAccess.h"

#include <algorithm>
#include <cstring>

#include "InterfaceManager.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

InterfaceManager* FindInterfaceManager(OXContext* context)
{
    // A null context gives null. The cast relies on this GUID being used by no other manager
    // class.
    return static_cast<InterfaceManager*>(context ? context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID) : nullptr);
}

int ReadInputBytes(const BlockAccess& block, int index, void* buffer, size_t size)
{
    OXParameter* source = block.InputSource(index);
    if (!source)
        return -1;
    const void* data = source->GetReadDataPtr(1);
    // A null pointer or a size of zero or less counts as no bytes. For an 8-byte buffer and a
    // 4-byte source, 4 bytes are copied and the rest stay as they were.
    const size_t available = data && source->GetDataSize() > 0 ? static_cast<size_t>(source->GetDataSize()) : 0;
    const size_t copied = std::min(size, available);
    if (copied)
        std::memcpy(buffer, data, copied);
    return static_cast<int>(copied);
}

const char* SourceText(const BlockAccess& block, int index)
{
    if (!block.InputSource(index))
        return nullptr;
    const char* text = block.InputText(index);
    return text ? text : "";
}

void PostToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    NuPostMessage(context->GetMainWindow(), message, wParam, lParam);
}

void PostToRenderWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    OXRenderManager* renderManager = context->GetRenderManager();
    OXRenderContext* renderContext =
        renderManager && renderManager->GetRenderContextCount() > 0 ? renderManager->GetRenderContext(0) : nullptr;
    if (renderContext)
        NuPostMessage(renderContext->GetWindowHandle(), message, wParam, lParam);
}

intptr_t SendToMainWindow(OXContext* context, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return NuSendMessage(context->GetMainWindow(), message, wParam, lParam);
}
