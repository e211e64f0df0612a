#include "panels/description.h"

void ClearDescription() {
    // Nothing to clear until the status window describes objects.
}
