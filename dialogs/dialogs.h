// The document setup, grid, value, text and about dialogs.
#pragma once

// Hands the view its text dialog and the frame its Setup Document dialog.
// Called once at start-up.
void InstallDialogs();
