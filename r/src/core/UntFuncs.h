// Shared matrix types, the input-file reader and the random source.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// One species' activity values over the time intervals. Cells are x87 80-bit
// reals: every product and difference of the overlap indices is formed at that
// precision, and the results depend on it.
using TExtVector = std::vector<long double>;
// Rows are species, columns time intervals. Rectangular when made by LoadMatrix;
// the column count is always taken from row 0.
using TExtMatrix = std::vector<TExtVector>;

// Every failure of the program is one of these; what() is the text the user sees.
class EQuarvelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error in an input file. what() is the program's own message, all the window
// shows; the position is for hosts that can say more (quarvel-cli, R).
class EInputError : public EQuarvelError {
public:
    explicit EInputError(const std::string& Message, size_t Line = 0, size_t Column = 0);
    EInputError(const std::string& Message, size_t Line, size_t Column, const std::string& Text);

    std::string File;      // set by the reader that opened the file
    size_t Line = 0;       // from 1; 0 when the error has no line
    size_t Column = 0;     // the value or field, from 1; 0 when none
    bool HasText = false;  // Text is the offending value or field
    std::string Text;

    // '"site01.csv", line 4, column 7 ("NA"): Invalid numeric input', with
    // whatever parts are known.
    std::string Located() const;
};

// A failed operation on a named file. what() is the message alone, as the
// window shows it; a host with room for more says which file it was.
class EFileError : public EQuarvelError {
public:
    // Role names the file's part in the run, in lower case: "results file".
    EFileError(const std::string& Role, const std::string& FileName, const std::string& Message);
    std::string Role;
    std::string FileName;
    // 'Results file "x.txt": Disk full'.
    std::string WithFileName() const;
};

// The message of a failed file operation, chosen by its errno. `Path` is only
// used to tell a missing file from a missing folder.
std::string InOutErrorMessage(int ErrNo, const std::string& Path);
[[noreturn]] void RaiseInOutError(int ErrNo, const std::string& Path, const std::string& Role);

// Raises the error of the first fault among FE_INVALID, FE_DIVBYZERO and
// FE_OVERFLOW in `Flags` (a set of <cfenv> flags); returns when none is set.
void RaiseFloatFault(int Flags);

// The text an error box shows: the message, with a full stop appended when its
// last character sorts above ".".
std::string ErrorDisplayText(const std::string& Message);

// The whole content of a file, or the error of the failed open or read.
std::string ReadWholeFile(const std::string& FileName, const std::string& Role = "input file");

// True when the two names lead to the same file: the same device and inode,
// or, for files not made yet, the same normalized path ("./x.txt" and "x.txt").
bool SameFile(const std::string& A, const std::string& B);

// Parses one value token: optional sign, digits with an optional "." fraction,
// optional exponent. Always "." whatever the locale; correctly rounded to the
// 80-bit format. Anything else raises "Invalid numeric input".
long double ParseValue(const char* First, const char* Last);

// Fills M from the text file FileName (format in README.md). On an error M keeps
// the size and values it had reached. Errors in the content are EInputError
// with line, column and text (File is left empty).
void LoadMatrix(const std::string& FileName, TExtMatrix& M);
// The same for the file's content already in memory. FirstDataLine, when
// given, receives the line (from 1) of row 0: 2 after a header, else 1.
void ParseMatrixText(const std::string& Text, TExtMatrix& M, size_t* FirstDataLine = nullptr);

// The process-wide random source: a 32-bit linear congruential generator whose
// seed is 0 at start and is never reseeded by the program itself.
uint32_t RandomSeed();
void SetRandomSeed(uint32_t Seed);
// Advances the seed one step and returns it scaled to [0, 1).
long double RandomUniform();
// A whole number from Lo to Hi inclusive, from exactly one uniform draw.
int32_t RandomInt(double Lo, double Hi);

// The generator's step, for code that draws many values with the seed in a
// register and stores it back with SetRandomSeed.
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
