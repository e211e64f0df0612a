/*
 * Defines the one shared set of window handles, zeroed at start-up.
 */
#include "shell/app.h"

AppWindows app;
