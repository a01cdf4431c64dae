/*
 * Builds a linker with one empty connection entry per obstacle layer, none for negative counts.
 */
#include "NodeLinker.h"

NodeLinker::NodeLinker(OXGrid* grid, int x, int y, int layerType, int kind, int attribute, int obstacleLayers)
    : Grid(grid), X(x), Y(y), LayerType(layerType), Kind(kind),
      Connections(static_cast<size_t>(obstacleLayers > 0 ? obstacleLayers : 0)), Attribute(attribute)
{
}
