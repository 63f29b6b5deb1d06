// The pack's pictures, each drawn from formulas at the size it is shown in.
#pragma once
#include "tools/pack_pictures/picture.h"

namespace packpictures {

Picture DrawDunes();   // 320×200: dunes under a low sun
Picture DrawAurora();  // 640×480: northern lights over mountains and a lake
Picture DrawNebula();  // 800×600: gas, stars and a ringless giant planet
Picture DrawSpiral();  // 1024×768: a spiral at the edge of the Mandelbrot set
Picture DrawSpheres(); // 320×200: shiny balls on a chequered floor, for 16 colours
Picture DrawMoon();    // 640×480: the moon over the sea and a lighthouse, in grey for 2 colours
Picture DrawGiant();   // 1280×1024: a poster of a rising sun in eight flat colours

}  // namespace packpictures
