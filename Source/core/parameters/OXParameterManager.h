#pragma once
// Keeps the registry of parameter types and operations of one context.
// Types are identified by GUID and numbered by their slot in the type
// table; a freed slot is taken again by the next registration.
#include "OXBaseManager.h"
#include "OXEnumStruct.h"
#include "OXFlagsStruct.h"
#include "OXParameterOperationRegistry.h"
#include "OXParameterTypeDesc.h"
#include "OXStructStruct.h"
#include "XArray.h"
#include "XNodeHashTable.h"

typedef XNodeHashTable<int, OXGUID> OXGuidToIndexTable;

class OXParameterManager : public OXBaseManager
{
public:
    explicit OXParameterManager(OXContext* context);
    ~OXParameterManager() override;

    // Type registration.
    OXERROR RegisterParameterType(OXParameterTypeDesc* description);
    OXERROR UnRegisterParameterType(OXGUID guid);

    // Type lookups. A type index is valid when it names a filled slot.
    int GetParameterTypesCount();
    OXParameterTypeDesc* GetParameterTypeDescription(int type);
    OXParameterTypeDesc* GetParameterTypeDescription(OXGUID guid);
    int GetParameterSize(int type);
    int ParameterGuidToType(OXGUID guid);
    OXGUID ParameterTypeToGuid(int type);
    const char* ParameterGuidToName(OXGUID guid);
    const char* ParameterTypeToName(int type);
    OXGUID ParameterNameToGuid(const char* name);
    int ParameterNameToType(const char* name);
    OXGUID ClassIDToGuid(OX_CLASSID classId);
    int ClassIDToType(OX_CLASSID classId);
    OX_CLASSID GuidToClassID(OXGUID guid);
    OX_CLASSID TypeToClassID(int type);
    int IsParameterTypeToBeShown(int type);
    int IsParameterTypeToBeShown(OXGUID guid);
    int IsDerivedFrom(int type, int ancestor);
    int IsDerivedFrom(OXGUID type, OXGUID ancestor);
    int IsTypeCompatible(int first, int second);
    int IsTypeCompatible(OXGUID first, OXGUID second);
    int IsValidType(int type);

    // Derivation: masks are recomputed lazily after any change of the set of types.
    int AreDerivationMasksValid() const { return m_DerivationMasksValid; }
    void RebuildDerivationMasks();
    int ParentChainReaches(int type, int ancestor);

    // The "Registered Parameter" enumeration lists the visible types.
    int IsRegisteredEnumValid() const { return m_RegisteredEnumValid; }
    void UpdateRegisteredParameterEnum();

    // Enumerations, flags and structures declared from their value texts.
    OXERROR RegisterNewEnum(OXGUID guid, const char* name, const char* list);
    OXERROR RegisterNewFlags(OXGUID guid, const char* name, const char* list);
    OXERROR RegisterNewStructure(OXGUID guid, const char* name, const char* memberNames,
                                 const XArray<OXGUID>& memberTypes);
    // One member type per further argument, as many as memberNames names.
    template <class... MemberTypes>
    OXERROR RegisterNewStructure(OXGUID guid, const char* name, const char* memberNames, OXGUID firstMemberType,
                                 MemberTypes... otherMemberTypes)
    {
        const OXGUID memberTypes[] = { firstMemberType, OXGUID(otherMemberTypes)... };
        return RegisterNewStructureFromList(guid, name, memberNames, memberTypes,
                                            static_cast<int>(sizeof...(MemberTypes)) + 1);
    }
    OXERROR ChangeEnumDeclaration(OXGUID guid, const char* list);
    OXERROR ChangeFlagsDeclaration(OXGUID guid, const char* list);

    OXEnumStruct* GetEnumDescByType(int type);
    OXFlagsStruct* GetFlagsDescByType(int type);
    OXStructStruct* GetStructDescByType(int type);
    int GetNbEnumDefined() const { return m_Enums.Size(); }
    int GetNbFlagDefined() const { return m_Flags.Size(); }
    int GetNbStructDefined() const { return m_Structs.Size(); }

    // Registers the core's own types; run once by the constructor.
    void RegisterBuiltinParameterTypes();

    // Parameter operations.
    // Removes the type's cells from the second and third levels of every
    // operation's function tree; defined with the operation registry.
    void RemoveTypeFromOperations(OXGUID type);
    int RegisterOperationType(OXGUID guid, const char* name);
    OXERROR UnRegisterOperationType(int code);
    OXERROR UnRegisterOperationType(OXGUID guid);
    OXERROR RegisterOperationFunction(OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                      OXGUID secondOperandType, OXOperationFunction function);
    OXERROR UnRegisterOperationFunction(OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                        OXGUID secondOperandType);
    // Falls back along the types' parent chains when the exact combination has none.
    OXOperationFunction GetOperationFunction(OXGUID operation, OXGUID resultType, OXGUID firstOperandType,
                                             OXGUID secondOperandType);
    // With a null list only counts.
    int GetAvailableOperationsDesc(OXGUID operation, OXParameterOut* result, OXParameterIn* first,
                                   OXParameterIn* second, OXOperationDesc* list);
    int GetParameterOperationCount() const { return m_Operations.Count; }
    int OperationGuidToCode(OXGUID guid);
    OXGUID OperationCodeToGuid(int code);
    const char* OperationCodeToName(int code);
    const char* OperationGuidToName(OXGUID guid);
    int OperationNameToCode(const char* name);
    OXGUID OperationNameToGuid(const char* name);
    TreeCell* FindOrCreateGuidCell(TreeCell*& cells, int& count, OXGUID guid);
    void ProcessParameterCombinations(OperationCell* operation, const OXGUID* firstGuids, int firstCount,
                                      const OXGUID* secondGuids, int secondCount, const OXGUID* resultGuids,
                                      int resultCount, OXOperationDesc* list, int& count);
    void ProcessSecondParameterLevel(TreeCell* firstCell, const OXGUID* secondGuids, int secondCount,
                                     const OXGUID* resultGuids, int resultCount, OXOperationDesc* list, int& count,
                                     OXGUID operation, OXGUID firstGuid);
    void ProcessResultTypeLevel(TreeCell* secondCell, const OXGUID* resultGuids, int resultCount,
                                OXOperationDesc* list, int& count, OXGUID operation, OXGUID firstGuid,
                                OXGUID secondGuid);
    void AddCompatibleDerivedOperations(TreeCell* resultCell, OXOperationDesc* list, int& count, OXGUID operation,
                                        OXGUID firstGuid, OXGUID secondGuid);

protected:
    OXERROR RegisterNewStructureFromList(OXGUID guid, const char* name, const char* memberNames,
                                         const OXGUID* memberTypes, int memberTypeCount);
    // Unregisters one type and, recursively, the types deriving from it.
    OXERROR UnRegisterParameterTypeAt(OXGUID guid);
    // Leaves every parameter of the removed description without a type; how many were.
    int DetachParametersOfType(OXParameterTypeDesc* description);
    // 1 when entering this parent would make a parent chain loop back to guid.
    int WouldCloseParentLoop(OXGUID guid, OXGUID parentGuid);
    void FreeSubDescriptions();

    XArray<OXParameterTypeDesc*> m_ParameterTypes;
    OXGuidToIndexTable m_ParameterGuids;
    int m_DerivationMasksValid = 0;
    int m_RegisteredEnumValid = 0;
    // Parameters left without a type by unregistrations, for the one warning per call.
    int m_DetachedParameterCount = 0;

    // One record per declaration, in declaration order; a record stays where
    // it is while the tables grow.
    XArray<OXEnumStruct*> m_Enums;
    XArray<OXFlagsStruct*> m_Flags;
    XArray<OXStructStruct*> m_Structs;

    // Parameter operations, by code, and their GUIDs.
    OXOperationRecords m_Operations;
    OXGuidToIndexTable m_OperationGuids{16, 0.75f};
};
