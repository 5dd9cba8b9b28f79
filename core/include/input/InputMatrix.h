// An input matrix with where each species came from in its file, and the checks
// that quarvel-cli and the R package make before a run: what would make the
// overlap computation fail, and what would make its answer silently wrong.
#pragma once

#include "base/UntFuncs.h"

#include <string>
#include <vector>

struct TInputMatrix {
    std::string File;
    TExtMatrix M;
    std::vector<size_t> Lines;       // the line of each species in the file, from 1; empty when not from a file
    std::vector<std::string> Names;  // from the file's column of names; empty when it has none
    size_t FirstValueColumn = 1;     // the column of a row's first value: 2 after a column of names
    bool IntervalLabels = false;     // a header labelled the columns as intervals of the day
    bool ColumnLabels = false;       // a header labelled the columns, as intervals or not
};

// Raises EInputError naming File when Text is not text in an 8-bit encoding
// (ASCII, UTF-8, Latin-1): UTF-16 and UTF-32, with or without a byte-order
// mark, are named as such; other NUL bytes mark a file that is not text.
void CheckTextEncoding(const std::string& Text, const std::string& File);

// The program's own matrix format (LoadMatrix), with positions: an error in the
// content is an EInputError naming the file; one in reading it, an EFileError.
TInputMatrix ReadMatrixFile(const std::string& FileName);

// "species 10 (line 11, "ocelot")"; the line only when the matrix came from a
// file, the name only when it has names.
std::string SpeciesText(const TInputMatrix& In, size_t Row);

// "13 species x 24 intervals".
std::string MatrixSizeText(const TInputMatrix& In);

// Row sums within this of 100 are percentages rounded for the file; beyond it
// CheckRowSums refuses, and the R package warns with RowSumsOff.
inline constexpr double RowSumTolerance = 1.0;

// "3 of 7 species do not sum to 100 (the farthest off, ..., sums to 1); ..."
// when rows do not sum to 100 within RowSumTolerance; empty when they do.
std::string RowSumsOff(const TInputMatrix& In);
// Raises EInputError for what would stop the overlap computation: fewer than
// two species, or a species whose values are all zero (the first one).
void CheckMatrix(const TInputMatrix& In);

// Raises EInputError (TInputFix::RescaleOrAsIs) when rows do not sum to 100
// within RowSumTolerance: proportions or counts, which Czekanowski's index
// would silently misread as percent. Names how many and the farthest off.
void CheckRowSums(const TInputMatrix& In);
// Raises EInputError (TInputFix::Rescale) for the first species whose sum of
// squares, as the overlap computes it, is 0 or infinite although the row has
// activity: values too small or too large for the computation (1e-320, 1e200),
// which rescaling the rows puts right. For the matrix as the run takes it,
// after RescaleRows.
void CheckMagnitudes(const TInputMatrix& In);

// Removes the species whose values are all zero (names and lines with them);
// returns SpeciesText of each one removed, in file order.
std::vector<std::string> DropEmptySpecies(TInputMatrix& In);

// Multiplies each row by 100 / its sum, in 80-bit arithmetic, so that it sums to
// 100 as Czekanowski's index expects. A row summing to 0 raises EInputError.
void RescaleRows(TInputMatrix& In);

// One line each, for what the run would compute without complaint but is likely
// not what was meant: negative values, a first file line read as data that
// looks like a header of interval numbers (0 ... C-1 or 1 ... C), and species
// names given more than once. Rows that do not sum to 100 are each host's
// matter (CheckRowSums, RowSumsOff), as what to do about them is.
std::vector<std::string> InputWarnings(const TInputMatrix& In);

// Columns that nothing labels (no header, and not stated as the day's
// intervals as they are), other than 24: the hosts note how they were taken.
bool IntervalsUnlabelled(const TInputMatrix& In);
// "3 intervals spanning the day, 8 hours each" (Columns > 0).
std::string IntervalsSpanningTheDay(size_t Columns);
// The readers' note on a file's unlabelled columns: "no header labels the 3
// columns: they are taken as 3 intervals ..."; empty unless IntervalsUnlabelled.
std::string UnlabelledIntervalsNote(const TInputMatrix& In);
