// Callbacks of every structure type: the value is one parameter id per
// member, the members being output parameters the structure owns.
#include <cstring>
#include <new>

#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"
#include "OXStructStruct.h"
#include "XArray.h"

namespace {

constexpr uint32_t StructureIdentifier = 0x12348765;
// Both limits leave out the terminator, so buffers are one byte longer.
constexpr int MemberTextLimit = 255;
constexpr int StructureTextLimit = 2047;
constexpr uint32_t MemberSaveFlags = 0xFFFFFFFF;

// Null when the parameter, its context, the manager or the structure description is missing, so
// callers need a single test.
OXStructStruct* StructureOf(OXParameter* parameter)
{
    OXContext* context = parameter ? parameter->GetOXContext() : nullptr;
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    return manager ? manager->GetStructDescByType(parameter->GetType()) : nullptr;
}

// The member ids the value holds, never more than the value's size allows.
int MemberIdCount(OXParameter* parameter, const OXStructStruct& structure)
{
    // If an id takes 4 bytes, a 12-byte value of a five-member structure holds 3 ids.
    const int held = parameter->GetDataSize() / static_cast<int>(sizeof(OX_ID));
    return held < structure.Count ? held : structure.Count;
}

// The callers here pass 0 to read the ids as they stand.
OX_ID* MemberIds(OXParameter* parameter, int update)
{
    return static_cast<OX_ID*>(parameter->GetReadDataPtr(update));
}

// Index must be below the number of ids the value holds; it is not checked here. The result can be
// null, and callers test the member before using it.
OXParameter* MemberAt(OXParameter* parameter, const OX_ID* ids, int index)
{
    OXContext* context = parameter->GetOXContext();
    return ids && context ? OXParameter::Cast(context->GetObjectA(ids[index])) : nullptr;
}

// A member's text, asked for its length first, cut to the member limit.
void MemberText(OXParameter* member, XArray<char>& text)
{
    // Leaves an empty string on the early return too, so the caller can always read text[0].
    text.Resize(1);
    text[0] = '\0';
    const int length = member ? member->GetStringValue(nullptr, 1) : 0;
    if (length <= 0)
        return;
    // The extra zeroed byte keeps strlen inside the array even if the member writes no terminator.
    text.Resize(length + 1);
    std::memset(text.Begin(), 0, static_cast<size_t>(length) + 1);
    member->GetStringValue(text.Begin(), 1);
    if (std::strlen(text.Begin()) > static_cast<size_t>(MemberTextLimit))
        text[MemberTextLimit] = '\0';
}

} // namespace

OXERROR OXStructCreateFunction(OXParameter* parameter)
{
    OXStructStruct* structure = StructureOf(parameter);
    OXContext* context = parameter ? parameter->GetOXContext() : nullptr;
    if (!structure || !context)
        return OXERR_INVALIDPARAMETER;
    XArray<OX_ID> ids;
    ids.Resize(structure->Count);
    for (int member = 0; member < structure->Count; ++member) {
        const OX_OBJECTCREATION_OPTIONS options = parameter->IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
        OXParameterOut* output = OXParameterOut::Cast(
            context->CreateObject(OXCID_PARAMETEROUT, structure->MemberNames[member], options));
        if (output)
            output->SetGUID(structure->MemberGuids[member]);
        // A member that could not be created gets id 0, which keeps later ids at the index of
        // their name and GUID.
        ids[member] = output ? output->GetID() : 0;
    }
    parameter->SetValue(ids.Begin(), static_cast<int>(sizeof(OX_ID)) * structure->Count);
    return OX_OK;
}

void OXStructDeleteFunction(OXParameter* parameter)
{
    OXStructStruct* structure = StructureOf(parameter);
    OXContext* context = parameter ? parameter->GetOXContext() : nullptr;
    // During a clearing of the whole context the members are not destroyed one by one from here.
    if (!structure || !context || context->IsInClearAll())
        return;
    auto* ids = static_cast<OX_ID*>(parameter->GetWriteDataPtr());
    if (!ids)
        return;
    const int count = MemberIdCount(parameter, *structure);
    for (int member = 0; member < count; ++member) {
        if (ids[member])
            context->DestroyObject(ids[member], OX_DESTROY_NONOTIFY);
        // With the id cleared, a second run finds nothing to destroy.
        ids[member] = 0;
    }
}

void OXStructCopyFunction(OXParameter* destination, OXParameter* source)
{
    OXStructStruct* structure = StructureOf(destination);
    if (!structure || !source)
        return;
    const OX_ID* destinationIds = MemberIds(destination, 0);
    const OX_ID* sourceIds = MemberIds(source, 0);
    const int destinationCount = MemberIdCount(destination, *structure);
    const int sourceCount = source->GetDataSize() / static_cast<int>(sizeof(OX_ID));
    // Values are copied member by member and the ids stay as they are. Copied ids would make both
    // structures own the same members, and deleting one would destroy those of the other. With 4
    // ids here and 3 in the source, the first 3 members are copied.
    for (int member = 0; member < destinationCount && member < sourceCount; ++member) {
        OXParameter* target = MemberAt(destination, destinationIds, member);
        if (target)
            target->CopyValue(MemberAt(source, sourceIds, member), 0);
    }
}

void OXStructSaveLoadFunction(OXParameter* parameter, OXStateChunk** chunk, int load)
{
    OXStructStruct* structure = StructureOf(parameter);
    if (!structure || !chunk)
        return;
    const OX_ID* ids = MemberIds(parameter, 0);
    const int count = MemberIdCount(parameter, *structure);
    if (load) {
        OXStateChunk* source = *chunk;
        if (!source || !source->SeekIdentifier(StructureIdentifier))
            return;
        const int savedCount = static_cast<int>(source->ReadDword());
        // A chunk saved for a different number of members is refused before any member changes.
        if (savedCount != structure->Count) {
            if (OXContext* context = parameter->GetOXContext())
                context->OutputToConsole("Structure member count mismatch!", 1);
            return;
        }
        for (int member = 0; member < structure->Count; ++member) {
            // Read even when there is no target, so that the next member does not receive this
            // one's data. The sub-chunk belongs to this loop and is deleted in each round.
            OXStateChunk* memberChunk = source->ReadSubChunk();
            OXParameter* target = member < count ? MemberAt(parameter, ids, member) : nullptr;
            if (memberChunk && target)
                target->Load(memberChunk, nullptr);
            delete memberChunk;
        }
        return;
    }
    *chunk = nullptr;
    // The caller's pointer is already null, so a failed allocation hands back no chunk.
    auto* saved = new (std::nothrow) OXStateChunk;
    if (!saved)
        return;
    saved->StartWrite();
    saved->WriteIdentifier(StructureIdentifier);
    saved->WriteDword(static_cast<uint32_t>(structure->Count));
    for (int member = 0; member < count; ++member) {
        OXParameter* memberParameter = MemberAt(parameter, ids, member);
        if (!memberParameter)
            continue;
        OXStateChunk* memberChunk = memberParameter->Save(nullptr, MemberSaveFlags);
        saved->WriteSubChunk(memberChunk);
        delete memberChunk;
    }
    // The chunk is closed before it is handed over, and from then on it belongs to the caller.
    saved->CloseChunk();
    *chunk = saved;
}

int OXStructStringFunction(OXParameter* parameter, char* text, int write)
{
    OXStructStruct* structure = StructureOf(parameter);
    if (!structure)
        return -1;
    const OX_ID* ids = MemberIds(parameter, 0);
    const int count = MemberIdCount(parameter, *structure);
    if (write) {
        if (!text)
            return 0;
        // Each member takes the text up to the next semicolon. An empty piece leaves its member
        // unchanged, so "1;;3" sets the first and third of three members. When the text runs out,
        // the remaining members keep their values.
        const char* piece = text;
        for (int member = 0; member < count && piece; ++member) {
            OXParameter* target = MemberAt(parameter, ids, member);
            if (!target)
                continue;
            const char* end = std::strchr(piece, ';');
            const int length = end ? static_cast<int>(end - piece) : static_cast<int>(std::strlen(piece));
            if (length > 0) {
                char memberText[MemberTextLimit + 1];
                // Longer pieces are cut to 255 characters, leaving room for the terminator.
                const int kept = length < MemberTextLimit ? length : MemberTextLimit;
                std::memcpy(memberText, piece, static_cast<size_t>(kept));
                memberText[kept] = '\0';
                target->SetStringValue(memberText);
            }
            piece = end ? end + 1 : nullptr;
        }
        return 0;
    }
    XArray<char> whole;
    whole.Resize(StructureTextLimit + 1);
    int length = 0;
    XArray<char> memberText;
    // Goes by the structure's count, not the ids held, so a member without an id still shows as
    // "NULL" and the positions stay right.
    for (int member = 0; member < structure->Count; ++member) {
        MemberText(member < count ? MemberAt(parameter, ids, member) : nullptr, memberText);
        const char* shown = memberText[0] ? memberText.Begin() : "NULL";
        // Counts the semicolon before each member but the first. The text ends at the last member
        // that fits whole: at length 2040, a member of 10 characters needs 11 and is left out,
        // since 2051 exceeds 2047.
        const int needed = static_cast<int>(std::strlen(shown)) + (member > 0 ? 1 : 0);
        if (length + needed > StructureTextLimit)
            break;
        if (member > 0)
            whole[length++] = ';';
        std::memcpy(whole.Begin() + length, shown, std::strlen(shown));
        length += static_cast<int>(std::strlen(shown));
    }
    whole[length] = '\0';
    // A null text asks for the size alone, the way MemberText first calls a member. The size
    // includes the terminator, so "1;2" gives 4, and the buffer passed must hold that many bytes.
    if (text)
        std::memcpy(text, whole.Begin(), static_cast<size_t>(length) + 1);
    return length + 1;
}
