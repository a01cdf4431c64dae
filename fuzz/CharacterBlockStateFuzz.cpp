// "Unlimited Controller" and "Animation Synchronizer" run on state a
// composition from elsewhere could hold: any bytes as the controller's
// "Data" and "Data2" records with any counts, or as the synchronizer's
// table, loaded as a composition loads them and run for a few frames on a
// small character playing one of its animations, with messages arriving.
// Whatever the saved bytes, each call reads no more than they hold.
// Input: a choice byte (the block, the messages, the animation played),
// two count bytes, then the bytes of the first Buffer local and, for the
// controller, after a split byte those of the second.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CharactersDeclarations.h"
#include "CharactersPlugin.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXKeyedAnimation.h"
#include "OXMessageManager.h"
#include "OXObjectAnimation.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "XObjectArray.h"

namespace {

// Block() hands these to InitFromGuid. If either one fails there, its pointer stays null and the
// target returns early for every input.
constexpr OXGUID UnlimitedGuid(0x59537E89, 0x79D02F25);
constexpr OXGUID SynchronizerGuid(0x2C1835EB, 0x68083D54);
// The sending loop pairs the first five bits above bit 2 of the choice byte with these names in
// order, so the order and the count of five are part of the input format.
constexpr const char* MessageNames[] = { "Joy_Up", "Joy_Down", "Joy_Left", "Joy_Right", "Step" };

// One character with two animations and one instance of each block, built once and kept for the
// whole process. Inputs only rewrite the blocks' locals, so what a run leaves in the character or
// the blocks is there when the next input starts.
class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        // The plugin is registered before the context is opened. A context the base class already
        // holds is therefore closed and replaced by one created after the registration.
        OXGetPluginManager()->RegisterStaticPlugin("Characters", GetCharactersInfoCount, GetCharactersInfo, nullptr,
                                                   RegisterCharactersDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        m_Character = OXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER, "Walker"));
        OXBodyPart* root = OXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART, "Root"));
        m_Character->AddBodyPart(root);
        for (const char* name : { "walk", "stand" }) {
            OXKeyedAnimation* animation = OXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, name));
            animation->SetLength(12.0f);
            // The motion is tied to the root body part by SetEntity. Its two keys sit at 0 and 12,
            // the same length as the animation, so the whole range is covered.
            OXObjectAnimation* motion = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION, "Root"));
            motion->SetLength(12.0f);
            const NuVector start;
            const NuVector end(1, 0, 0);
            motion->AddPositionKey(0.0f, const_cast<NuVector*>(&start));
            motion->AddPositionKey(12.0f, const_cast<NuVector*>(&end));
            motion->SetEntity(root);
            animation->AddObjectAnimation(motion);
            m_Character->AddAnimation(animation);
            m_Animations.push_back(animation);
        }
        m_Unlimited = Block(UnlimitedGuid);
        m_Synchronizer = Block(SynchronizerGuid);
        // Local 0 of both blocks is their list of animations, filled with object ids rather than
        // pointers. The target writes input bytes only to locals 1, 2, 6 and 7, so this list is
        // set just once.
        for (OXBehavior* block : { m_Unlimited, m_Synchronizer }) {
            XObjectArray* listed = nullptr;
            if (block && block->GetLocalParameterValue(0, &listed) == OX_OK && listed)
                for (OXKeyedAnimation* animation : m_Animations)
                    listed->PushBack(static_cast<OXObject*>(animation)->GetID());
        }
        // The frames are stepped by hand, so the frame time is set here once. It matches the 40.0f
        // that the target passes to ProcessAnimation.
        m_Context->GetBehaviorContext().DeltaTime = 40.0f;
    }

    // Gives the new block a graph script of its own on the character. Null means the block could
    // not be made from the GUID; the constructor skips such a block when filling the lists and the
    // target then refuses to run.
    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        m_Character->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        script->AddSubBehavior(block);
        return block;
    }

    // Once both block pointers are set, the constructor has run past the character and the
    // animations, so the target uses these without checking them again.
    OXCharacter* m_Character = nullptr;
    std::vector<OXKeyedAnimation*> m_Animations;
    OXBehavior* m_Unlimited = nullptr;
    OXBehavior* m_Synchronizer = nullptr;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

// An empty vector is passed as null with size 0, because data() of an empty vector need not point
// at anything.
void SetBytes(OXBehavior* block, int local, const std::vector<uint8_t>& bytes)
{
    block->SetLocalParameterValue(local, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.m_Unlimited || !environment.m_Synchronizer || size > 8192)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choice = input.Next();
    // The signed cast makes negative counts reachable: 0x05 gives 5 and 0xFF gives -1. The counts
    // are not tied to the number of bytes stored in the records.
    const int firstCount = static_cast<int8_t>(input.Next());
    const int secondCount = static_cast<int8_t>(input.Next());
    const bool controller = (choice & 1) == 0;
    OXBehavior* block = controller ? environment.m_Unlimited : environment.m_Synchronizer;
    if (controller) {
        // The split is 0 to 1020 bytes in steps of four. A split byte of 3 asks for 12 bytes for
        // local 1, and asking for size bytes next leaves the rest to local 6.
        const size_t split = input.Next() * 4u;
        SetBytes(block, 1, input.Take(split));
        SetBytes(block, 6, input.Take(size));
        block->SetLocalParameterValue(2, &firstCount, static_cast<int>(sizeof(firstCount)));
        block->SetLocalParameterValue(7, &secondCount, static_cast<int>(sizeof(secondCount)));
        if (choice & 2)
            block->SetVersion(0x00010000);
    } else {
        SetBytes(block, 1, input.Take(size));
    }
    // Sent after the locals are written, so the block's load code meets the input's bytes.
    block->CallCallbackFunction((choice & 4) ? OXCB_READSTATE : OXCB_LOAD);
    OXCharacter* character = environment.m_Character;
    character->SetActiveAnimation(environment.m_Animations[(choice >> 3) & 1]);
    OXMessageManager* messages = environment.Context()->GetMessageManager();
    for (int frame = 0; frame < 4; ++frame) {
        // With choice 0x18 the shifted value is 3, so "Joy_Up" and "Joy_Down" are sent in each
        // frame. Bit 3 also picks the animation, so "Joy_Up" goes together with "stand".
        for (size_t name = 0; name < std::size(MessageNames); ++name)
            if ((choice >> 3) & (1u << (name % 5)))
                messages->SendMessageSingle(messages->AddMessageType(MessageNames[name]), character, character);
        messages->PostProcess();
        // Only the first frame raises the input; the other three run on the state the block kept.
        block->ActivateInput(0, frame == 0 ? 1 : 0);
        block->ExecuteFunction();
        // Edited between two frames, so frames 2 and 3 run on whatever the edit left.
        if (frame == 1)
            block->CallCallbackFunction(OXCB_EDITED);
        // Outputs are lowered by hand so that the next frame does not start with one still raised.
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        character->ProcessAnimation(40.0f);
    }
    // The character is shared, so secondary animations and a queued next animation are dropped
    // before the next input.
    character->FlushSecondaryAnimations();
    character->SetNextActiveAnimation(nullptr, 0, 0.0f);
    return 0;
}
