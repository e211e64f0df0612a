#include "model/selection.h"

SelectionSummary selection;
