/*
 * Defines the shared view geometry, which starts at zoom 1.
 */
#include "view/view_transform.h"

ViewTransform view;
