/*
 * Defines the one shared set of modes, starting from the header's defaults.
 */
#include "view/view_modes.h"

ViewModes modes;
