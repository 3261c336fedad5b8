#pragma once
// Tests of the Direct3D 12 back end on lavapipe through vkd3d, under the Khronos validation
// layer: every validation error fails the test that caused it.

#include <gtest/gtest.h>

#include <memory>

#include "d3d12_device.hpp"
#include "lavapipe_fixture.hpp"
#include "tessel/d3d12_interface.hpp"

namespace tessel::test_support {

class D3D12LavapipeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ValidationLog validation;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<D3D12Device> device;
};

}  // namespace tessel::test_support
