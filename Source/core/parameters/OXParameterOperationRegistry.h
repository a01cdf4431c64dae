#pragma once
// Records of the parameter operation registry kept by the parameter
// manager: one record per operation type, each with a three-level tree of
// functions (first operand type, second operand type, result type). Every
// level is an array sorted by GUID (first word, then second, unsigned).
#include "OXDefines.h"

class OXContext;
class OXParameterOut;
class OXParameterIn;

// Reads the operands through the inputs and writes the result into the output.
typedef void (*OXOperationFunction)(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                    OXParameterIn* second);

struct TreeCell
{
    OXGUID Guid;
    int Count = 0;
    // The next level's cells; at the third level the OXOperationFunction.
    void* Children = nullptr;
};

struct OperationCell
{
    char Name[30] = {};
    OXGUID OperationGuid;
    int CellCount = 0;
    TreeCell* Cells = nullptr;
    int IsUsed = 0;
};

struct OXOperationDesc
{
    OXGUID OperationGuid;
    OXGUID Operand1Guid;
    OXGUID Operand2Guid;
    OXGUID ResultGuid;
    OXOperationFunction Function = nullptr;
};

// The record array, indexed by operation code; frees every tree with it.
struct OXOperationRecords
{
    OXOperationRecords() = default;
    OXOperationRecords(const OXOperationRecords&) = delete;
    OXOperationRecords& operator=(const OXOperationRecords&) = delete;
    ~OXOperationRecords();

    OperationCell* Records = nullptr;
    int Count = 0;
    int Capacity = 0;
};

// Frees the cell arrays below and including cells (the third level holds no arrays).
void OXFreeTreeLevel(TreeCell* cells, int count, int depth);
