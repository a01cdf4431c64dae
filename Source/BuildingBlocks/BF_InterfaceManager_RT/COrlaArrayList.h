#pragma once
// The interface manager's installed arrays, in installation order.
#include <vector>

#include "COrlaArray.h"

class COrlaArrayList
{
public:
    virtual ~COrlaArrayList() = default;

    COrlaArray* FindArray(const char* fileName, OXDataArray& array);
    COrlaArray& AddArray(const char* fileName, OXDataArray& array);
    void RemoveArray(const char* fileName, OXDataArray& array);

    std::vector<COrlaArray> Arrays;
};
