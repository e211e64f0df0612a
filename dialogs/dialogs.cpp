#include "dialogs/dialogs.h"

#include "dialogs/edit_text_dialog.h"
#include "view/mouse.h"

void InstallDialogs() {
    editTextDialog = RunEditTextDialog;
}
