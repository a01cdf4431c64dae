#pragma once
// What a block library keeps for its blocks outside their locals (what a
// file must never supply, memory a block owns), one table per context: a
// small manager of the library's own, found by its GUID and made on first
// use, which the context deletes with its other managers when it closes.
// A block's record goes when the block is destroyed, also along with the
// object that owns it, and every record when the context is cleared; a
// record is found only by the block it was made for, never by a later
// object that was given the same id.
#include <unordered_map>

#include "OXBaseManager.h"
#include "OXContext.h"
#include "OXObject.h"

template <class Record>
class BlockRecords : public OXBaseManager
{
public:
    // The context's table of the GUID, made when asked and none is there.
    static BlockRecords* Of(OXContext* context, OXGUID guid, const char* name, bool create)
    {
        if (!context)
            return nullptr;
        // Only this class registers managers of these GUIDs.
        if (OXBaseManager* found = context->GetManagerByGuid(guid))
            return static_cast<BlockRecords*>(found);
        return create ? new BlockRecords(context, guid, name) : nullptr;
    }

    Record* Find(const OXObject& block)
    {
        const auto found = m_Records.find(block.GetID());
        return found != m_Records.end() && found->second.Block == &block ? &found->second.Value : nullptr;
    }
    // The block's record, emptied.
    Record& Store(OXObject& block)
    {
        Entry& entry = m_Records[block.GetID()];
        entry.Block = &block;
        entry.Value = Record();
        return entry.Value;
    }
    void Forget(const OXObject& block)
    {
        const auto found = m_Records.find(block.GetID());
        if (found != m_Records.end() && found->second.Block == &block)
            m_Records.erase(found);
    }
    int Count() const { return static_cast<int>(m_Records.size()); }

    // The ids handed here are those asked for; what goes with them (a
    // script's blocks with its owner) is marked as well, so every record is
    // checked.
    OXERROR SequenceToBeDeleted(OX_ID*, int) override
    {
        OXContext* context = GetOXContext();
        for (auto entry = m_Records.begin(); entry != m_Records.end();) {
            OXObject* object = context ? context->GetObjectA(entry->first) : nullptr;
            if (!object || object != entry->second.Block || object->IsToBeDeleted())
                entry = m_Records.erase(entry);
            else
                ++entry;
        }
        return OX_OK;
    }
    OXERROR PreClearAll() override
    {
        m_Records.clear();
        return OX_OK;
    }
    uint32_t GetValidFunctionsMask() override
    {
        return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_PreClearAll;
    }

private:
    BlockRecords(OXContext* context, OXGUID guid, const char* name) : OXBaseManager(context, guid, name)
    {
        context->RegisterNewManager(this);
    }

    struct Entry
    {
        const OXObject* Block = nullptr;
        Record Value;
    };
    std::unordered_map<OX_ID, Entry> m_Records;
};
