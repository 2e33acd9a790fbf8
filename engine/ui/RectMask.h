#pragma once

// Clips the graphics below it to its rectangle, for drawing and for taps (a scroll view's
// viewport).

#include "engine/core/Component.h"

namespace engine {

class RectMask : public Behaviour {};

}  // namespace engine
