// The frame's caption, which follows the drawing's file name.
#pragma once

// "Quillmar - <file name>", or "(untitled)" without a name.
void UpdateFrameTitle();
