#pragma once
// The program's start: the driver files looked for (a missing one told, once), the generator
// seeded, and the settings' defaults with the files of the folder that match them.
void StartUp();
