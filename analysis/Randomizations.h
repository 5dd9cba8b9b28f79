// The randomization loop of a run, with the index computations spread over
// several threads and the results of a single thread.
#pragma once

#include "NicheIndex.h"
#include "Shuffle.h"

#include <cstdint>
#include <functional>

// Receives randomization T (0-based), the randomized matrix and its indices.
using TRandomizationDone = std::function<void(int32_t T, const TExtMatrix& R, const TNicheIndex& Index)>;

// The thread count a run uses unless told otherwise: every core, at least 1.
unsigned DefaultThreadCount();

// N times: ShuffleMat(M, R, Model), CalcNicheIndex(R), Done(t, R, index).
//
// The random draws and the mirroring of M happen on the calling thread in
// iteration order, exactly as in a plain loop; with Threads > 1 the indices of
// blocks of randomizations are computed meanwhile by Threads - 1 worker threads
// and by the calling thread while it waits for them.
// Done is always called on the calling thread, for t = 0, 1, ... in order, so
// whatever it builds is the same for any thread count.
//
// The first failing iteration in iteration order ends the loop with its error,
// rethrown on the calling thread after Done has seen every iteration before it;
// the random seed is then left where the plain loop would have left it.
// Memory: a few blocks of matrices, bounded whatever N is.
void RunRandomizations(TExtMatrix& M, int32_t N, unsigned Threads, const TRandomizationDone& Done,
                       TNullModel Model = TNullModel::Classic);
