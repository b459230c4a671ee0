#pragma once
// The scene drawables of the 3D panner and the video views.
#include "BoxGrid.h"
#include "Compass.h"
#include "FloorGrid.h"
#include "LightRayArrow.h"
#include "LightRayCone.h"
#include "Line.h"
#include "Sphere.h"
