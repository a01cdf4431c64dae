// The two mappers and "Input String" run on state a composition could carry:
// any bytes in their buffer, count, caret and settings locals, a callback
// message, then a few frames of arbitrary key events, held keys and
// joystick state. The editor keeps exactly one mark and at most Max Size
// characters whatever it was given.
// Input: the block's choice, then the bytes the values are taken from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "DInputKeyboardKeyType.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMessageManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "../tests/Controllers/ScriptedInputManager.h"

namespace {

constexpr OXGUID KeyboardMapperGuid(0x053B2BDE, 0x2F8F1D74);
constexpr OXGUID JoystickMapperGuid(0x03ED1BEA, 0x25692ECC);
constexpr OXGUID InputStringGuid(0x693E7E4B, 0x100104C4);
// The input's first byte picks the entry by remainder: a byte of 5 gives 5 % 3 = 2, the "Input
// String" block. Adding or reordering entries changes which block an already saved input runs.
constexpr OXGUID Blocks[] = { KeyboardMapperGuid, JoystickMapperGuid, InputStringGuid };
constexpr uint32_t Messages[] = { 0, 7, OXCB_RESET, OXCB_LOAD, OXCB_EDITED, OXCB_SETTINGSEDITED };

class FuzzEnvironment : public FuzzEngineContext
{
public:
    FuzzEnvironment()
    {
        // The plugin is registered before the context is created. The context held by the base
        // class is therefore closed here and replaced by one opened after the registration.
        OXGetPluginManager()->RegisterStaticPlugin("Controllers", GetControllersInfoCount, GetControllersInfo,
                                                   nullptr, RegisterControllersDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        // Cleared so that the test after OXCreateContext can't mistake the closed context for a
        // new one.
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        RegisterKeyboardKeyType(m_Context);
        m_Input = new ScriptedInputManager(m_Context);
    }

    ScriptedInputManager* Input() const { return m_Input; }

private:
    // Stays null when no context could be created, which makes the target return before it touches
    // any block.
    ScriptedInputManager* m_Input = nullptr;
};

// Buffers take any size up to a bound; other values any bytes.
void FillValue(OXParameter* parameter, FuzzBytes& bytes)
{
    if (!parameter)
        return;
    const OXGUID type = parameter->GetGUID();
    // The size, 0 to 199, is set before the write pointer and data size are read below, so both
    // describe the resized buffer.
    if (type == OXTYPE_BUFFER || type == OXTYPE_STRING)
        parameter->SetValue(nullptr, bytes.Next() % 200);
    auto* data = static_cast<uint8_t*>(parameter->GetWriteDataPtr());
    // A negative size would turn into a huge size_t, hence the lower bound of 0. The copy goes by
    // the number of bytes taken, and no closing zero is added, so a text may fill its buffer
    // without an end.
    const std::vector<uint8_t> taken = bytes.Take(static_cast<size_t>(std::max(parameter->GetDataSize(), 0)));
    if (data && !taken.empty())
        std::memcpy(data, taken.data(), taken.size());
}

// Max Size small enough that the edits reach the full text.
void KeepMaxSizeSmall(OXBehavior* block)
{
    OXParameterLocal* maxSize = block->GetLocalParameter(0);
    if (!maxSize || maxSize->GetDataSize() < static_cast<int>(sizeof(int32_t)))
        return;
    int32_t value = 0;
    std::memcpy(&value, maxSize->GetReadDataPtr(0), sizeof(value));
    // The remainder keeps its sign: 100 becomes 4 and -30 becomes -6. Zero and negative sizes
    // therefore still reach the block.
    value = value % 24;
    std::memcpy(maxSize->GetWriteDataPtr(), &value, sizeof(value));
}

// Copies the whole buffer, past any closing zero too, so that comparing two copies shows a change
// anywhere in it. A missing local or a null pointer gives an empty vector.
std::vector<char> BufferBytes(OXBehavior* block)
{
    OXParameterLocal* buffer = block->GetLocalParameter(6);
    const char* text = buffer ? static_cast<const char*>(buffer->GetReadDataPtr(0)) : nullptr;
    return text ? std::vector<char>(text, text + std::max(buffer->GetDataSize(), 0)) : std::vector<char>();
}

int32_t MaxSizeOf(OXBehavior* block)
{
    int32_t maxSize = 32;
    block->GetLocalParameterValue(0, &maxSize);
    // The checks count a size below 1 as 1, so a Max Size of -6 still allows one character.
    return std::max(maxSize, 1);
}

// A text of at most Max Size characters with at most one mark.
bool IsSoundText(const char* text, int size, int32_t maxSize, int marks)
{
    // The search stops at the buffer's size. Reaching it means there is no closing zero, and such
    // a text is not sound.
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
    if (length == size)
        return false;
    // The mark is a '\b' inside the text and doesn't count as a character. "ab\bc" has length 4
    // and one mark, so it passes with a Max Size of 3 and fails with 2.
    const int found = static_cast<int>(std::count(text, text + length, '\b'));
    return found <= marks && length - found <= maxSize;
}

// What the editor stored this frame holds its one mark; what it published
// holds at most that one.
void CheckEditor(OXBehavior* block, const std::vector<char>& before)
{
    const int32_t maxSize = MaxSizeOf(block);
    const std::vector<char> after = BufferBytes(block);
    // An unchanged buffer may still hold the arbitrary bytes it was filled with, so only a buffer
    // that changed is judged. IsSoundText also accepts a text without a mark, so the count after
    // it demands exactly one.
    if (after != before && !after.empty()) {
        const int length = static_cast<int>(strnlen(after.data(), after.size()));
        if (!IsSoundText(after.data(), static_cast<int>(after.size()), maxSize, 1) ||
            std::count(after.data(), after.data() + length, '\b') != 1)
            __builtin_trap();
    }
    OXParameterOut* published = block->GetOutputParameter(0);
    const char* text = published ? static_cast<const char*>(published->GetReadDataPtr(0)) : nullptr;
    if (text && published->GetDataSize() > 0 && !IsSoundText(text, published->GetDataSize(), maxSize, 1))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and kept for the later ones, so each run has to destroy the objects
    // it creates in this context.
    static FuzzEnvironment environment;
    OXContext* context = environment.Context();
    ScriptedInputManager* input = environment.Input();
    if (!context || !input)
        return 0;
    FuzzBytes bytes(data, size);
    const OXGUID guid = Blocks[bytes.Next() % std::size(Blocks)];
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    if (!owner || !block || block->InitFromGuid(guid) != OX_OK) {
        context->DestroyObject(block);
        context->DestroyObject(owner);
        return 0;
    }
    owner->SetAsWaitingForMessages(1);
    block->SetOwner(owner, 0);
    const bool editor = guid == InputStringGuid;
    std::vector<OXObject*> made = { block, owner };

    for (int index = 0; index < block->GetLocalParameterCount(); ++index)
        FillValue(block->GetLocalParameter(index), bytes);
    if (editor)
        KeepMaxSizeSmall(block);
    block->CallCallbackFunction(Messages[bytes.Next() % std::size(Messages)]);
    // The mappers don't take this byte, since the test stops at the first condition. Filling after
    // the callback message means that nothing the message did to the buffer or caret can hide
    // these values.
    if (editor && (bytes.Next() & 1)) {
        // A buffer and caret as any composition could hold them.
        FillValue(block->GetLocalParameter(6), bytes);
        FillValue(block->GetLocalParameter(5), bytes);
    }
    for (int index = 0; index < block->GetInputParameterCount(); ++index) {
        OXParameterIn* parameter = block->GetInputParameter(index);
        OXParameterLocal* source =
            parameter ? context->CreateOXParameterLocal("Source", parameter->GetType()) : nullptr;
        if (!source)
            continue;
        // Recorded as soon as it exists, so the loop at the end destroys it with the block and
        // owner.
        made.push_back(source);
        FillValue(source, bytes);
        parameter->SetDirectSource(source);
    }

    for (int frame = 0; frame < 6; ++frame) {
        // Bit n switches input n, and the top bit also asks for a callback message after the
        // frame. 0x81 activates input 0 and sends a message.
        const uint8_t activity = bytes.Next();
        for (int pin = 0; pin < block->GetInputCount(); ++pin)
            block->ActivateInput(pin, (activity >> pin) & 1);
        input->Events.clear();
        const int events = bytes.Next() % 12;
        for (int event = 0; event < events; ++event)
            input->Events.emplace_back(bytes.Next(), 1 + (bytes.Next() & 1));
        // Keys held in the previous frame are released first, so at most seven are down in any
        // frame; a repeated key simply stays down.
        for (unsigned char& state : input->KeyStates)
            state = 0;
        const int held = bytes.Next() % 8;
        for (int key = 0; key < held; ++key)
            input->KeyStates[bytes.Next()] = 1;
        input->JoystickButtons = static_cast<uint32_t>(bytes.NextInt());
        // A signed byte over 64 gives -2 to just under 2, so positions outside -1 to 1 occur too:
        // 0xC0 is -64 and gives -1.
        input->JoystickPosition = NuVector(static_cast<float>(static_cast<int8_t>(bytes.Next())) / 64.0f,
                                           static_cast<float>(static_cast<int8_t>(bytes.Next())) / 64.0f, 0.0f);
        // Taken right before the block runs, so a difference found by CheckEditor comes from this
        // frame's execution. Changes made by the callback message further down fall into the next
        // frame's copy instead.
        const std::vector<char> before = editor ? BufferBytes(block) : std::vector<char>();
        block->ExecuteFunction();
        if (editor)
            CheckEditor(block, before);
        if (activity & 0x80)
            block->CallCallbackFunction(Messages[bytes.Next() % std::size(Messages)]);
        // Outputs are switched off by hand so that one set in this frame doesn't look active in
        // the next.
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        context->GetMessageManager()->PostProcess();
    }
    // Goes backwards through the list: the sources first, then the owner, and the block last.
    for (auto object = made.rbegin(); object != made.rend(); ++object)
        context->DestroyObject(*object);
    return 0;
}
