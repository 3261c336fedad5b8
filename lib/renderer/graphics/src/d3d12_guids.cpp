// The interface identifiers of Direct3D 12 and of our DXGI are defined here, once.
#define INITGUID
#include "d3d12_dxgi.hpp"
#include "d3d12_headers.hpp"
#include "d3d12_raytracing_api.hpp"
