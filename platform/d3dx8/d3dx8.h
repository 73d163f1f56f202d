// The Direct3DX 8 utility library as the system calls it: math, textures,
// effects, the shader assembler and meshes, on any IDirect3DDevice8.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx8/d3dx8effect.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/d3dx8tex.h"
