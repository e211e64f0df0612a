// The program's resources: menus, accelerators, dialog templates, pictures
// and help pages, registered by name before the program starts.
#pragma once

void RegisterProgramResources();
