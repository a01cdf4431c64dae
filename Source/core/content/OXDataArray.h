/*
 * Column descriptors and rows sit in two separate lists, so a cell has no meaning until it is read
 * through the descriptor at the same column index. Cells can hold pointers to strings and
 * parameters, or object ids, and the overrides for deletion, dependencies and loading walk the
 * columns of those types to clear, replace or remap what the cells refer to. Loading takes the
 * columns before the rows, because the descriptors give both the row width and the way to decode a
 * cell. The key column and sort marker refer to columns by index and are copied and saved along
 * with the table.
 */
#pragma once
// A table of typed, named columns and rows of 64-bit cells, saved with the
// composition and exchanged with tab-separated text files.
#include <cstdint>
#include <string>

#include "OXBeObject.h"
#include "XArray.h"
#include "XSArray.h"

class OXGroup;
class OXParameter;
class OXParameterOut;

constexpr OXGUID OXTYPE_DATAARRAY(0x024D52F1, 0x678223B2);

// Held as a plain integer: a column type read from outside may be any value,
// which the array then refuses.
enum OX_ARRAYTYPE : int
{
    // These numbers are written to chunks as the column's type, and LoadColumns refuses anything
    // outside 1 to 5. Renumbering would change the meaning of saved arrays, and a new type needs
    // that range check widened as well as a case in SaveRows, LoadCell and Copy.
    OX_ARRAYTYPE_INT = 1,
    OX_ARRAYTYPE_FLOAT = 2,
    // The cell holds a pointer to text of its own, so copying the raw cell would give one string
    // two holders. Null is allowed and is saved as an empty string.
    OX_ARRAYTYPE_STRING = 3,
    // The cell holds an object id rather than a pointer, with 0 for no object. A deleted object is
    // therefore noticed by a failed lookup in the context.
    OX_ARRAYTYPE_OBJECT = 4,
    // The cell holds a pointer to an output parameter, which either belongs to the array or is a
    // shortcut to one owned elsewhere; Owns tells the two apart.
    OX_ARRAYTYPE_PARAMETER = 5,
};

enum OX_COMPOPERATOR
{
    OX_COMP_EQUAL = 1,
    OX_COMP_NOTEQUAL = 2,
    OX_COMP_LESS = 3,
    OX_COMP_LESSEQUAL = 4,
    OX_COMP_GREATER = 5,
    OX_COMP_GREATEREQUAL = 6,
};

enum OX_BINARYOPERATOR
{
    OX_BINOP_ADD = 1,
    OX_BINOP_SUBTRACT = 2,
    OX_BINOP_MULTIPLY = 3,
    OX_BINOP_DIVIDE = 4,
};

// 1 when a (operator) b holds for signed 32-bit values; 0 for any other operator.
int OXCompare(int op, int a, int b);

// Cells follow the order of m_Columns. Copy accepts a row shorter than the column list and reads
// the missing cells as 0.
typedef XSArray<uint64_t> OXDataRow;

// The settings of one sort or scan, handed to the column's functions so
// that nested or interleaved operations never share them.
struct OXDataComparison
{
    int Ascending = 1;
};

struct OXDataTest
{
    // The default 0 is none of the OX_COMPOPERATOR values, so an operator has to be set before the
    // test is used.
    int Operator = 0;
    uint64_t Value = 0;
    int Size = 0;
};

typedef int (*OXDataCompareFunction)(uint64_t a, uint64_t b, const OXDataComparison& comparison);
typedef int (*OXDataTestFunction)(uint64_t cell, const OXDataTest& test);

struct OXDataColumnDesc
{
    // The descriptor has no destructor, so the text must be released with OXDeletePointer before
    // the descriptor is deleted, and a copied descriptor needs its own duplicate of it.
    char* Name = nullptr;
    // Change it through SetType; a direct assignment would leave the two function pointers serving
    // the former type.
    OX_ARRAYTYPE Type = OX_ARRAYTYPE_INT;
    // Matters for parameter columns, where it gives the type of the parameters created for the
    // cells; SaveColumns writes it for no other type.
    OXGUID ParameterGuid;
    OXDataCompareFunction CompareFunction = nullptr;
    OXDataTestFunction TestFunction = nullptr;

    // The functions follow the type.
    void SetType(OX_ARRAYTYPE type);
};

class OXDataArray : public OXBeObject
{
public:
    explicit OXDataArray(OXContext* context, const char* name = nullptr);
    ~OXDataArray() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void CheckPreDeletion() override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // Columns.
    void InsertColumn(int index, OX_ARRAYTYPE type, const char* name, OXGUID parameterGuid = OXGUID());
    void RemoveColumn(int column);
    void MoveColumn(int column, int destination);
    int GetColumnCount() const { return m_Columns.Size(); }
    char* GetColumnName(int column) const;
    void SetColumnName(int column, const char* name);
    OX_ARRAYTYPE GetColumnType(int column) const;
    OXGUID GetColumnParameterGuid(int column) const;
    void SetColumnType(int column, OX_ARRAYTYPE type, OXGUID parameterGuid = OXGUID());
    int GetKeyColumn() const { return m_KeyColumn; }
    void SetKeyColumn(int column);

    // Rows.
    void AddRow();
    OXDataRow* InsertRow(int index = -1);
    void RemoveRow(int row);
    void MoveRow(int row, int destination);
    void SwapRows(int first, int second);
    OXDataRow* GetRow(int row) const;
    int GetRowCount() const { return m_Rows.Size(); }

    // Cells.
    uint64_t* GetElement(int row, int column) const;
    int GetElementValue(int row, int column, void* value);
    OXObject* GetElementObject(int row, int column);
    int GetElementStringValue(int row, int column, char* buffer, int size);
    int GetStringValue(uint64_t value, int column, char* buffer, int size);
    int SetElementValue(int row, int column, const void* data, int size = 0);
    int SetElementValueFromParameter(int row, int column, OXParameter* parameter);
    int SetElementStringValue(int row, int column, const char* text);
    int SetElementObject(int row, int column, OXObject* object);
    int PasteShortcut(int row, int column, OXParameter* parameter);
    OXParameterOut* RemoveShortcut(int row, int column);

    // Queries.
    OXDataRow* FindRow(int column, int op, uint64_t value, int size = 0, int startRow = 0);
    int64_t FindRowIndex(uint64_t column, int op, uint64_t value, uint64_t size = 0, uint64_t startRow = 0);
    int TestRow(int row, int column, int op, uint64_t value, int size = 0);
    int GetCount(int column, int op, uint64_t value, int size = 0);
    int GetNearest(int column, const void* value, int& row);
    int GetHighest(int column, int& row);
    int GetLowest(int column, int& row);
    uint32_t Sum(int column);
    uint32_t Product(int column);

    // Whole-table operations.
    void Sort(int column, int ascending);
    void Unique(int column);
    void Reverse();
    void RandomShuffle();
    void ColumnTransform(int column, int op, uint32_t value);
    void ColumnsOperate(int columnA, int op, int columnB, int resultColumn);
    void CreateGroup(int testedColumn, int op, uint64_t value, int size, OXGroup* group, int objectColumn);
    void Clear(int destroy = 1);
    void DataDelete(int destroy = 1);

    // Tab-separated text files.
    int LoadElements(const char* path, int append, int firstColumn);
    int WriteElements(const char* path, int firstColumn, int columnCount, int append);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXDataArray* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    bool IsColumn(int column) const { return column >= 0 && column < m_Columns.Size(); }
    bool IsRow(int row) const { return row >= 0 && row < m_Rows.Size(); }
    // A cell of an existing row and column, or null.
    uint64_t* Cell(int row, int column) const;
    // PrepareDependencies passes the content of empty cells too, so null has to be accepted and
    // answered with false.
    bool Owns(const OXParameter* parameter) const;
    OXParameterOut* NewOwnedParameter(OXGUID type, int dynamic);
    // Copy calls this for empty cells as well, so a null source has to be accepted.
    OXParameterOut* CopyOwnedParameter(OXParameter* source);
    // Releases what a cell holds (string, or parameter of the array) and zeroes it.
    void ReleaseCell(uint64_t& cell, OX_ARRAYTYPE type, XArray<OX_ID>* parametersToDestroy);
    void DestroyParameters(XArray<OX_ID>& parameters);
    // Needed after cells of a column change in place, since the sort marker would otherwise
    // promise an order that the rows may have lost.
    void ForgetSortOf(int column);
    uint64_t NewCell(const OXDataColumnDesc& column);
    void ConvertCell(uint64_t& cell, OX_ARRAYTYPE from, OX_ARRAYTYPE to, OXGUID guid);
    int KeyValueTaken(int row, int column, uint64_t value);
    void SortRows(int column, int ascending);
    int BestRow(int column, int highest, int& row);

    // Persistence steps.
    void SaveColumns(OXStateChunk* chunk);
    void SaveRows(OXStateChunk* chunk, OXFile* file);
    // sectionWords: the size of the section read, which bounds its counts.
    OXERROR LoadColumns(OXStateChunk* chunk, int sectionWords);
    // Relies on m_Columns being filled already: it sets the width of the rows and the decoding of
    // their cells.
    OXERROR LoadRows(OXStateChunk* chunk, OXFile* file, int sectionWords);
    uint64_t LoadCell(OXStateChunk* chunk, OXFile* file, const OXDataColumnDesc& column);

    // Text files.
    void ImportLine(const char* line, int row, int firstColumn);
    void ImportField(uint64_t& cell, const OXDataColumnDesc& column, const char* field);
    void ExportField(std::string& text, uint64_t cell, const OXDataColumnDesc& column);

    XArray<OXDataColumnDesc*> m_Columns;
    XArray<OXDataRow*> m_Rows;
    // An index into m_Columns; the initial -1 matches no column.
    int m_KeyColumn = -1;
    // Nonzero order: the rows ascend in the marker column.
    int m_SortOrder = 0;
    // Has a meaning only while m_SortOrder is nonzero.
    int m_SortColumn = 0;
};
