// The pack's pictures, each drawn from formulas at the size it is shown in.
#pragma once
#include "tools/pack_pictures/picture.h"

namespace packpictures {

Picture DrawDunes();   // 320×200: dunes under a low sun
Picture DrawAurora();  // 640×480: northern lights over mountains and a lake
Picture DrawNebula();  // 800×600: gas, stars and a ringless giant planet

}  // namespace packpictures
