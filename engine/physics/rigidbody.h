#pragma once
#include "engine/physics/physics.h"
