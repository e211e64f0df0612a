// The toolbox pictures: monochrome bitmaps drawn at start-up, shown by the
// objects window and by the menu items of the choices it offers.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

// Draws every picture; false if one cannot be made (then none is kept).
// Calling it again while they exist does nothing.
bool CreateToolboxPictures();
void DeleteToolboxPictures();

// By lower-case name ("ob_text", "rop2_07", "cm_up"); null when unknown or
// not created.
HBITMAP ToolboxPicture(const std::string& name);

// The picture a menu item of the command shows; null for other commands.
const char* PictureForCommand(UINT command);

// Every picture name, in table order.
std::vector<std::string> ToolboxPictureNames();
