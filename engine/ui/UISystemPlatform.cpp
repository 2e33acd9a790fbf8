// The UI system's ties to the window and input modules: the overlay that draws the canvases,
// and the pointers read from Input each frame.
#include "engine/ui/UISystem.h"

namespace engine {

void UISystem::HookRenderer() {}

void UISystem::ReadInput() {}

}  // namespace engine
