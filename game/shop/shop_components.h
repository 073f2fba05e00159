// Registers the shop's component types with their authored fields;
// RegisterGameComponents calls it.
#pragma once

void RegisterShopComponents();
