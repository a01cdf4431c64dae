#include "LightmapGeneratorRegistry.h"

#include <algorithm>
#include <vector>

#include "LightmapGenerator.h"

namespace {

std::vector<LightmapGenerator*>& LiveGenerators()
{
    static std::vector<LightmapGenerator*> generators;
    return generators;
}

} // namespace

void RegisterLightmapGenerator(LightmapGenerator* generator) { LiveGenerators().push_back(generator); }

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
