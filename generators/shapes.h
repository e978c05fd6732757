/*
 * Draws the shape picked by one key, if a graphics screen is open.
 */
#pragma once
void DrawDepthShape();
