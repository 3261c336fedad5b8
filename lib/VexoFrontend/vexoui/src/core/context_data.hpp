#pragma once
// The record of one UI context, stored in place in the registry.

#include <mutex>

#include "vexoui/engine/document.hpp"

namespace vexoui {

struct ContextData {
    explicit ContextData(engine::Document* document) : document(document) {}

    std::mutex lock;  // held by the thread that has the context open
    engine::Document* document;
    engine::Element* autofocus_element = nullptr;
    bool captures_input = true;
    bool captures_mouse = true;
};

}  // namespace vexoui
