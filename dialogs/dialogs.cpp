/*
 * Fills two hooks with dialog runners, so their callers need not include the dialogs.
 */
#include "dialogs/dialogs.h"

#include "dialogs/edit_text_dialog.h"
#include "dialogs/setdoc_dialog.h"
#include "state/command_seams.h"
#include "view/mouse.h"

void InstallDialogs() {
    editTextDialog = RunEditTextDialog;
    setupDocumentDialog = RunSetupDocumentDialog;
}
