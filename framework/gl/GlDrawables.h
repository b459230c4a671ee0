#pragma once
// The scene drawables of the 3D panner and the video views.
#include "framework/gl/BoxGrid.h"
#include "framework/gl/Compass.h"
#include "framework/gl/FloorGrid.h"
#include "framework/gl/LightRayArrow.h"
#include "framework/gl/LightRayCone.h"
#include "framework/gl/Line.h"
#include "framework/gl/Sphere.h"
