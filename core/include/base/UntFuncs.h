// Shared matrix types, the input-file reader and the random source.
#pragma once

#include "base/Errors.h"
#include "base/Ext.h"

#include <cstdint>
#include <string>
#include <vector>

// One species' activity values over the time intervals. Cells are x87 80-bit
// reals (TExt): every product and difference of the overlap indices is formed
// at that precision, and the results depend on it.
using TExtVector = std::vector<TExt>;
// Rows are species, columns time intervals. Rectangular when made by LoadMatrix;
// the column count is always taken from row 0.
using TExtMatrix = std::vector<TExtVector>;

// Fills M from the text file FileName (format in docs/input.md). On an error M keeps
// the size and values it had reached. Errors in the content are EInputError
// with line, column and text (File is left empty).
void LoadMatrix(const std::string& FileName, TExtMatrix& M);
// The same for the file's content already in memory. FirstDataLine, when
// given, receives the line (from 1) of row 0: 2 after a header, else 1.
void ParseMatrixText(const std::string& Text, TExtMatrix& M, size_t* FirstDataLine = nullptr);

// The random source: a 32-bit linear congruential generator. A value, so that
// each host decides where its sequence lives (the window keeps one for the
// process: seed 0 at start, continued by every run).
struct TRandomSource {
    uint32_t Seed = 0;
};
// Advances the seed one step and returns it scaled to [0, 1).
TExt RandomUniform(TRandomSource& Source);
// A whole number from Lo to Hi inclusive, from exactly one uniform draw.
int32_t RandomInt(TRandomSource& Source, double Lo, double Hi);

// The generator's step, for code that draws many values with the seed in a
// register and stores it back in the source.
inline uint32_t NextSeed(uint32_t Seed) { return Seed * 134775813u + 1u; }
// The draws above in integers, from the seed a step produced. RandomUniform is
// Seed * 2^-32 exactly, so it exceeds 1/2 exactly when Seed exceeds 2^31.
inline bool UniformAboveHalf(uint32_t Seed) { return Seed > 0x80000000u; }
// RandomInt(0, Range - 1) for 0 <= Range < 2^31: Seed * 2^-32 * Range has at
// most 63 significant bits, so the 64-bit significand holds it exactly and its
// truncation is the top half of the 64-bit product; it is below Range, so the
// range check never fails.
inline uint32_t IntBelow(uint32_t Seed, uint32_t Range)
{
    return static_cast<uint32_t>(uint64_t{Seed} * Range >> 32);
}
