#include "LightmapGeneratorRegistry.h"

#include <algorithm>
#include <vector>

#include "LightmapGenerator.h"
#include "OXBaseManager.h"
#include "OXContext.h"

namespace {

std::vector<LightmapGenerator*>& LiveGenerators()
{
    static std::vector<LightmapGenerator*> generators;
    return generators;
}

// Lives as long as its context: the context deletes its objects (whose
// blocks free their own generators where they are told to) before its
// managers, so what is left at the keeper's end has no block any more.
class LightmapGeneratorKeeper : public OXBaseManager
{
public:
    static constexpr OXGUID Guid = OXGUID(0x4C4D4745, 0x4E4B5052);

    static void EnsureFor(OXContext* context)
    {
        if (context && !context->GetManagerByGuid(Guid))
            new LightmapGeneratorKeeper(context);
    }
    ~LightmapGeneratorKeeper() override { ReleaseLightmapGenerators(GetOXContext()); }
    uint32_t GetValidFunctionsMask() override { return 0; }

private:
    explicit LightmapGeneratorKeeper(OXContext* context) : OXBaseManager(context, Guid, "Lightmap Generators")
    {
        context->RegisterNewManager(this);
    }
};

} // namespace

void RegisterLightmapGenerator(LightmapGenerator* generator)
{
    LiveGenerators().push_back(generator);
    LightmapGeneratorKeeper::EnsureFor(generator->Context());
}

void UnregisterLightmapGenerator(LightmapGenerator* generator)
{
    std::vector<LightmapGenerator*>& generators = LiveGenerators();
    generators.erase(std::remove(generators.begin(), generators.end(), generator), generators.end());
}

void ReleaseLightmapGenerators(OXContext* context)
{
    std::vector<LightmapGenerator*> leaving;
    for (LightmapGenerator* generator : LiveGenerators())
        if (generator->Context() == context)
            leaving.push_back(generator);
    for (LightmapGenerator* generator : leaving) {
        generator->ClearResults(false);
        delete generator;
    }
}
