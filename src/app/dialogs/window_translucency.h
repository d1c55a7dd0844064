#pragma once

// Whether a frameless window may leave parts of itself transparent (rounded
// corners, a drop shadow around its panel). Only a compositing window manager
// draws what lies behind such parts; without one, as on a bare X server or
// under a window manager that does not composite, they come out black. On
// X11 a compositing manager owns the screen's _NET_WM_CM selection; other
// platforms are taken to composite.
bool windows_can_be_translucent();
