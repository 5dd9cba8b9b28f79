// One randomization of the null model.
#pragma once

#include "UntFuncs.h"

// Writes into Dst one randomized copy of Src: each row, in order, is mirrored in
// place in Src when a uniform draw exceeds 0.5 (so Src stays mirrored for the
// next call), then rotated left by RandomInt(0, C) places into Dst. Two draws
// per row, always.
void ShuffleMat(TExtMatrix& Src, TExtMatrix& Dst);
