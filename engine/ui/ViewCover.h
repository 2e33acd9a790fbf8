#pragma once

// Marks a rectangle of the interface that hides the 3D view under it (the heads-up display's
// band). The UI system tells every follow camera how much of the view the covers and the
// banner take, so that the room is framed in what is left: a cover in the upper half of the
// screen hides from its bottom edge up, one in the lower half from its top edge down.

#include "engine/core/Component.h"

namespace engine {

class ViewCover : public Behaviour {};

}  // namespace engine
