/*
 * Defines the single app object through which the program's parts share state.
 */
#include "state/app.h"

AppWindows app;
