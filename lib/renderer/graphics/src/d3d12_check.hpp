#pragma once

#include "d3d12_headers.hpp"

namespace tessel {

// Prints "<call> failed with error code 0x<result>." to stderr.
void reportD3D12Failure(const char* call, HRESULT result);

// Releases a COM object and forgets it.
template <typename Object>
void releaseCom(Object*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace tessel
