#pragma once
// A misuse of UI contexts that ends the program with a numbered context error: each test file
// instantiates ContextErrorTest with its own cases, run in a child process.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vexoui/program_config.hpp"

namespace vexoui {

struct ErrorCase {
    const char* name;
    int code;
    std::function<void()> misuse;
};

class ContextErrorTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override { programconfig::set_program_name("Vexo test"); }
};

inline std::string error_case_name(const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; }

}  // namespace vexoui
