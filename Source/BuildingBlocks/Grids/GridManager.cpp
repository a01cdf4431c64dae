/*
 * Connects the grid system to the engine's events: it sets up the layer types, registers the
 * parameter and attribute types that grids rely on, and owns the path manager. Layer types are
 * prepared in the constructor and again at init and after a clear-all, when type 1 also gets its
 * default name. The path manager is first made by a reset or a clear-all, so the events forwarded
 * to it test for null. Classifications are attribute types in a category of their own, which is
 * why their lookups go through the attribute manager.
 */
#include "GridManager.h"

#include "GridPathManager.h"
#include "GridsTypes.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"

namespace {

// The block prototypes give this same text as the default of their layer inputs, so a change here
// has to be made there too.
constexpr const char* DefaultTypeName = "- default -";
constexpr const char* ClassificationCategory = "Grid Classification";
constexpr const char* PathFindingCategory = "Grid Path Finding";
constexpr const char* DefaultClassification = "- Default Grid Class -";
constexpr uint32_t ManagerCategoryFlags = 4;
constexpr OX_ATTRIBUT_FLAGS GridAttributeFlags = 0x24;
constexpr OX_ATTRIBUT_FLAGS KeptAttributeFlags = OX_ATTRIBUT_SYSTEM;

} // namespace

GridManager::GridManager(OXContext* context) : OXGridManager(context, GRID_MANAGER_GUID, GridManagerName)
{
    InitLayerTypes();
    if (m_Context)
        m_Context->RegisterNewManager(this);
}

// The attribute manager may be gone already: the types are left to it.
GridManager::~GridManager() { ClearLayerTypes(0); }

// Null without a context; the callers here test for that or pass it on.
OXAttributeManager* GridManager::Attributes() const { return m_Context ? m_Context->GetAttributeManager() : nullptr; }

OXParameterManager* GridManager::Parameters() const { return m_Context ? m_Context->GetParameterManager() : nullptr; }

// Events

OXERROR GridManager::OnOXInit()
{
    // The constructor has already set the types up, so they are cleared before being set up again.
    ClearLayerTypes(1);
    InitLayerTypes();
    if (OXParameterManager* parameters = Parameters()) {
        parameters->RegisterNewEnum(OXTYPE_LAYERTYPE, "Layer Type", "*=1");
        // Names and types pair up in order: the mask is a filter, the two radii are floats.
        parameters->RegisterNewStructure(OXTYPE_COLLISIONSTRUCT, "Collision",
                                         "Collision Mask,Collision Radius,Avoid Radius", OXTYPE_FILTER, OXTYPE_FLOAT,
                                         OXTYPE_FLOAT);
    }
    SetTypeName(1, DefaultTypeName);
    OXAttributeManager* attributes = Attributes();
    // Without an attribute manager init still succeeds, with the layer and parameter types above
    // in place.
    if (!attributes)
        return OX_OK;
    attributes->AddCategory(GridManagerName, ManagerCategoryFlags);
    m_ClassificationCategory = attributes->AddCategory(ClassificationCategory, 0);
    attributes->AddCategory(PathFindingCategory, 0);
    m_GridAttribute = attributes->RegisterNewAttributeType("Grid", OXGUID(), OXCID_3DENTITY, GridAttributeFlags);
    attributes->SetAttributeCategory(m_GridAttribute, GridManagerName);
    // Carries the collision structure registered above, so that registration has to come first.
    const int obstacle = attributes->RegisterNewAttributeType("Path Finding Obstacle", OXTYPE_COLLISIONSTRUCT,
                                                              OXCID_BEOBJECT, KeptAttributeFlags);
    attributes->SetAttributeCategory(obstacle, PathFindingCategory);
    // Comes after the classification category is added, because the new type is put into it by
    // name.
    RegisterClassification(DefaultClassification);
    return OX_OK;
}

// A clear-all sends no deletion: the path manager's grids and characters
// are gone, so it is made anew.
OXERROR GridManager::PostClearAll()
{
    ClearLayerTypes(1);
    InitLayerTypes();
    // The name has to be given again because the types were just rebuilt. Parameter and attribute
    // types are not registered a second time here.
    SetTypeName(1, DefaultTypeName);
    RenewPathManager();
    return OX_OK;
}

OXERROR GridManager::OnOXReset()
{
    RenewPathManager();
    return OX_OK;
}

void GridManager::RenewPathManager()
{
    // The old manager is destroyed before its successor is built; the assignment alone would
    // construct the new one while the old one still existed.
    m_PathManager.reset();
    m_PathManager = std::make_unique<GridPathManager>(this, m_Context ? m_Context->GetMessageManager() : nullptr,
                                                      Attributes());
}

OXERROR GridManager::PreProcess() { return m_PathManager ? m_PathManager->Process() : OX_OK; }

// The path manager reads the objects' deletion flags.
OXERROR GridManager::SequenceToBeDeleted(OX_ID*, int)
{
    // The ids are not passed on, and before the first reset there is no path manager to tell.
    if (m_PathManager)
        m_PathManager->OnObjectsToBeDeleted();
    return OX_OK;
}

// Classifications

int GridManager::GetClassificationFromName(const char* name)
{
    OXAttributeManager* attributes = Attributes();
    // -1 stands for no classification, as in RegisterClassification.
    return attributes ? attributes->GetAttributeTypeByName(name) : -1;
}

const char* GridManager::GetClassificationName(int classification)
{
    OXAttributeManager* attributes = Attributes();
    return attributes ? attributes->GetAttributeNameByType(classification) : nullptr;
}

int GridManager::RegisterClassification(const char* name)
{
    OXAttributeManager* attributes = Attributes();
    if (!attributes)
        return -1;
    // The attribute type's index itself serves as the classification number, so
    // GetClassificationName can hand it straight back to the attribute manager.
    const int classification =
        attributes->RegisterNewAttributeType(name, OXGUID(), OXCID_3DENTITY, KeptAttributeFlags);
    attributes->SetAttributeCategory(classification, ClassificationCategory);
    return classification;
}
