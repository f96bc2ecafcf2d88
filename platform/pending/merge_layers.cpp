// Temporary body until the layer composition exists.
#include "layer_merger.h"

void merge_layers(void) {}
