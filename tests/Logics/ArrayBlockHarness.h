#pragma once
// The block harness with a data array that owns a script: array blocks are
// made in that script, so the array is their target, and the array's cells
// are written and read back as text.
#include <string>
#include <vector>

#include "LogicsBlockHarness.h"
#include "OXDataArray.h"

namespace logicstest {

struct ArrayColumn
{
    const char* Name;
    OX_ARRAYTYPE Type;
    OXGUID ParameterType = OXGUID();
};

// One row's cells as text, in column order.
using RowTexts = std::vector<std::string>;

class ArrayBlockTest : public LogicsTest
{
protected:
    void SetUp() override
    {
        LogicsTest::SetUp();
        array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Table"));
        ASSERT_NE(array, nullptr);
        arrayScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Table Script"));
        arrayScript->UseGraph();
        arrayScript->SetType(1);
        ASSERT_EQ(array->AddScript(arrayScript), OX_OK);
    }

    // A block of the library in the array's script, its parameters made
    // after the array's present columns as a composition load makes them
    // (unless asked not to).
    OXBehavior* ArrayBlock(OXGUID guid, bool load = true)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(arrayScript->AddSubBehavior(block), OX_OK);
        if (load)
            block->CallCallbackFunction(OXCB_LOAD);
        return block;
    }

    // A run of the block given a target parameter that names no array.
    BlockRun RunWithoutArray(OXGUID guid)
    {
        OXBehavior* block = ArrayBlock(guid);
        EXPECT_EQ(block->UseTarget(1), OX_OK);
        return Step(block, { "In" });
    }

    // Columns, then rows given as text (parsed by each column's type).
    void MakeTable(const std::vector<ArrayColumn>& columns, const std::vector<RowTexts>& rows = {})
    {
        for (const ArrayColumn& column : columns)
            array->InsertColumn(-1, column.Type, column.Name, column.ParameterType);
        for (const RowTexts& cells : rows)
            AddRowTexts(cells);
    }

    void AddRowTexts(const RowTexts& cells)
    {
        array->AddRow();
        const int row = array->GetRowCount() - 1;
        for (size_t column = 0; column < cells.size(); ++column)
            array->SetElementStringValue(row, static_cast<int>(column), cells[column].c_str());
    }

    // An integer column's cells, one row each.
    void IntRows(const std::vector<int>& values)
    {
        for (int value : values) {
            array->AddRow();
            array->SetElementValue(array->GetRowCount() - 1, 0, &value);
        }
    }

    std::string CellText(int row, int column)
    {
        char text[256] = {};
        array->GetElementStringValue(row, column, text, sizeof(text));
        return text;
    }

    std::vector<std::string> ColumnTexts(int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < array->GetRowCount(); ++row)
            texts.push_back(CellText(row, column));
        return texts;
    }

    std::vector<RowTexts> Rows()
    {
        std::vector<RowTexts> rows;
        for (int row = 0; row < array->GetRowCount(); ++row) {
            rows.emplace_back();
            for (int column = 0; column < array->GetColumnCount(); ++column)
                rows.back().push_back(CellText(row, column));
        }
        return rows;
    }

    std::vector<int> ColumnInts(int column)
    {
        std::vector<int> values;
        for (int row = 0; row < array->GetRowCount(); ++row) {
            int value = 0;
            array->GetElementValue(row, column, &value);
            values.push_back(value);
        }
        return values;
    }

    std::vector<std::string> ColumnNames()
    {
        std::vector<std::string> names;
        for (int column = 0; column < array->GetColumnCount(); ++column)
            names.push_back(array->GetColumnName(column) ? array->GetColumnName(column) : "");
        return names;
    }

    Names OutputParameterNames(OXBehavior* block)
    {
        Names names;
        for (int index = 0; index < block->GetOutputParameterCount(); ++index)
            names.push_back(block->GetOutputParameter(index)->GetName() ? block->GetOutputParameter(index)->GetName()
                                                                         : "");
        return names;
    }

    std::string OutputText(OXBehavior* block, int index)
    {
        auto* text = static_cast<const char*>(block->GetOutputParameter(index)->GetReadDataPtr(0));
        return text ? text : "";
    }

    OXDataArray* array = nullptr;
    OXBehavior* arrayScript = nullptr;
};

} // namespace logicstest
