/*
 * Each function writes one file under a fixed name and selects it in CurrentSettings.
 */
#pragma once
void SaveShapeAsInput();
void MakeRandomDotPattern();
void MakeRandomColorMap();
