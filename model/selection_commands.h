// The steps of the Edit commands that work on the selection as a whole;
// the frame's dispatcher calls them.
#pragma once

void ClearCommand();         // 204
void SelectAllCommand();     // 205
void UnselectAllCommand();   // 206
void SwitchSelectCommand();  // 207
void PutInFrontCommand();    // 225
void PutInBackCommand();     // 226
