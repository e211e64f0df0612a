// The grid, value, text and about dialogs.
#pragma once

// Hands the view its text dialog. Called once at start-up.
void InstallDialogs();
