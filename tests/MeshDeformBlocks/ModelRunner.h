#pragma once
// Runs one of the Python reference models with vertices on its standard
// input and reads the numbers it prints, one vertex or value a line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace meshtest {

// False when the model cannot run here.
inline bool RunModel(const std::string& arguments, const std::vector<std::vector<double>>& input,
                     std::vector<std::vector<double>>& output)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = std::string("model-") + test->test_suite_name() + "-" + test->name() + ".txt";
    {
        std::ofstream file(path);
        file.precision(9);
        for (const std::vector<double>& row : input) {
            for (double value : row)
                file << value << ' ';
            file << '\n';
        }
    }
    const std::string command = std::string(MESH_PYTHON) + " " + arguments + " < " + path;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        text.append(buffer, read);
    if (pclose(pipe) != 0)
        return false;
    std::remove(path.c_str());
    output.clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        std::vector<double> row;
        for (double value; values >> value;)
            row.push_back(value);
        output.push_back(row);
    }
    return true;
}

} // namespace meshtest
