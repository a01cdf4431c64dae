// A nodal path graph read from a chunk whose words come from the input, as
// a composition's "Create Nodal Path" would hold them, then searched
// between its nodes, its distances updated, a node removed and the graph
// written back and read again.
// Input: the search choices (one byte), then the words that follow the
// graph's identifier: version, node count, and per node its entity, its
// occupant (version 2), its link count and per link flags, factor and
// target. A word from 1000 to 1007 stands for the id of one of the frames
// made here, so that inputs can name existing entities.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "NodalPathGraph.h"
#include "OX3dEntity.h"
#include "OXGroup.h"
#include "OXRasterizerDiscovery.h"
#include "OXStateChunk.h"
#include "ROXClassRegistration.h"

namespace {

constexpr int Frames = 8;
constexpr int FrameWords = 1000;

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        if (!m_Context)
            return;
        for (int index = 0; index < Frames; ++index) {
            OX3dEntity* frame = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Frame"));
            const NuVector position(static_cast<float>(index % 3), 0.0f, static_cast<float>(index / 3));
            frame->SetPosition(&position);
            m_Frames.push_back(frame);
        }
        m_Path = OXGroup::Cast(m_Context->CreateObject(OXCID_GROUP, "Path"));
    }

    std::vector<OX3dEntity*> m_Frames;
    OXGroup* m_Path = nullptr;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.Context() || size > (1u << 16))
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choices = input.Next();
    OXStateChunk chunk;
    chunk.StartWrite();
    chunk.WriteIdentifier(NodalPathChunkIdentifier);
    while (!input.AtEnd()) {
        int word = input.NextInt();
        if (word >= FrameWords && word < FrameWords + Frames)
            word = static_cast<int>(environment.m_Frames[word - FrameWords]->GetID());
        chunk.WriteInt(word);
    }
    chunk.CloseChunk();
    NodalPathGraph graph(environment.Context());
    graph.Read(chunk);
    for (int from = 0; from < Frames; ++from) {
        environment.m_Path->Clear();
        OX3dEntity* start = environment.m_Frames[from];
        OX3dEntity* goal = environment.m_Frames[(from + choices) % Frames];
        graph.FindPath(start, goal, (choices & 1) ? environment.m_Path : nullptr, choices & 2, choices & 4);
        graph.SetOccupant(goal, start);
    }
    graph.SetLinkActivity(environment.m_Frames[0], environment.m_Frames[1], choices & 8, choices & 16);
    graph.SetNodeActivity(environment.m_Frames[choices % Frames], choices & 32);
    graph.UpdateDistances();
    graph.RemoveNode(environment.m_Frames[choices % Frames]->GetID());
    graph.Reset();
    OXStateChunk written;
    graph.Write(written);
    NodalPathGraph again(environment.Context());
    again.Read(written);
    return 0;
}
