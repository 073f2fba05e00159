// Registers the screens' component types (button, panels, HUD) with their
// authored fields; RegisterGameComponents calls it.
#pragma once

void RegisterUIComponents();
