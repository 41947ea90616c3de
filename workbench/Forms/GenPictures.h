#pragma once
// The pictures of the generators, by the bitmap number a generator names (GetIcon):
// 32 x 32 drawings of the shape. 1 sine, 2 meander, 3 ramp, 5 exponential pulse,
// 6 noise, 7 sin(x)/x; any other number has no picture (a null icon).
#include <QIcon>

namespace workbench {

QIcon SignalPicture(int resource);

}  // namespace workbench
