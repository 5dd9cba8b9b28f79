/*
 * Holds the groundwork of a run: the error texts, the file reading, the parser that turns an input
 * text into a matrix of 80-bit reals, and the random generator. Input flows from ReadWholeFile
 * into ParseMatrixText, which cuts the text into lines and values as index spans and passes each
 * value to ParseValue. System call failures are turned from errno into messages, and failures in a
 * value gain their line and column on the way out. The generator's seed is the one state that
 * calls share and change, so the order of draws decides every result that depends on them.
 */
#include "UntFuncs.h"

#include <cerrno>
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- errors

namespace {

bool FolderOfPathExists(const std::string& Path)
{
    const auto Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) return true;  // the current directory
    // For "/x.txt" the slash is at 0 and the part before it would be empty, so the root is named
    // outright.
    const std::string Folder = Slash == 0 ? "/" : Path.substr(0, Slash);
    struct stat St {};
    return ::stat(Folder.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

}  // namespace

std::string InOutErrorMessage(int ErrNo, const std::string& Path)
{
    switch (ErrNo) {
    case ENOENT:
        // The system gives ENOENT both for a missing file and for a missing folder on the way to
        // it, so the folder is looked up to tell them apart.
        return !Path.empty() && FolderOfPathExists(Path) ? "File not found" : "Invalid filename";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
        return "Disk full";
    default:
        return "I/O error " + std::to_string(ErrNo);
    }
}

EFileError::EFileError(const std::string& Role, const std::string& FileName, const std::string& Message)
    : EQuarvelError(Message), Role(Role), FileName(FileName)
{
}

std::string EFileError::WithFileName() const
{
    std::string Text = Role + " \"" + FileName + "\": " + what();
    // Only an ASCII lower-case first letter is raised; the rest of the text stays as it is.
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

void RaiseInOutError(int ErrNo, const std::string& Path, const std::string& Role)
{
    throw EFileError(Role, Path, InOutErrorMessage(ErrNo, Path));
}

void RaiseFloatFault(int Flags)
{
    // Several flags can be set at once; the order of these tests decides which one is reported,
    // invalid before division by zero before overflow.
    if (Flags & FE_INVALID) throw EQuarvelError("Invalid floating point operation");
    if (Flags & FE_DIVBYZERO) throw EQuarvelError("Floating point division by zero");
    if (Flags & FE_OVERFLOW) throw EQuarvelError("Floating point overflow");
}

EInputError::EInputError(const std::string& Message, size_t Line, size_t Column)
    : EQuarvelError(Message), Line(Line), Column(Column)
{
}

// HasText is set apart from Text so that an empty text can still be told from none given.
EInputError::EInputError(const std::string& Message, size_t Line, size_t Column, const std::string& Text)
    : EQuarvelError(Message), Line(Line), Column(Column), HasText(true), Text(Text)
{
}

std::string EInputError::Located() const
{
    // A whole binary file can be one "value"; the start is enough to find it.
    constexpr size_t MaxText = 60;
    std::string Where = "\"" + File + "\"";
    if (Line > 0) Where += ", line " + std::to_string(Line);
    if (Column > 0) Where += ", column " + std::to_string(Column);
    if (HasText) Where += " (\"" + (Text.size() > MaxText ? Text.substr(0, MaxText) + "..." : Text) + "\")";
    return Where + ": " + what();
}

std::string ErrorDisplayText(const std::string& Message)
{
    // Letters, digits and "?" sort above "." and get the stop, while ".", "!" and ")" do not. The
    // unsigned cast makes bytes from 0x80 up, as in UTF-8 letters, count as above too.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
    return Message;
}

// ---------------------------------------------------------------- files

std::string ReadWholeFile(const std::string& FileName, const std::string& Role)
{
    if (FileName.empty()) throw EFileError(Role, FileName, "Invalid filename");
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) RaiseInOutError(errno, FileName, Role);
    std::string Text;
    int Failure = 0;
    struct stat St {};
    // Opening a folder read-only succeeds, so it has to be refused here by its type.
    if (::fstat(Fd, &St) != 0)
        Failure = errno;
    else if (S_ISDIR(St.st_mode))
        Failure = EISDIR;
    char Buffer[65536];
    while (Failure == 0) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        // A signal may interrupt the read before any byte arrives; that is no failure, and the
        // read is repeated.
        if (Got < 0 && errno == EINTR) continue;
        if (Got < 0) Failure = errno;
        if (Got <= 0) break;
        Text.append(Buffer, static_cast<size_t>(Got));
    }
    // Failures are held in Failure until here so that the descriptor is closed before the throw.
    // An error from close counts only when nothing failed earlier, which keeps the first cause.
    if (::close(Fd) != 0 && Failure == 0) Failure = errno;
    if (Failure != 0) RaiseInOutError(Failure, FileName, Role);
    return Text;
}

bool SameFile(const std::string& A, const std::string& B)
{
    if (A == B) return true;
    struct stat StA {}, StB {};
    // stat follows symbolic links, so a link and its target compare as the same file. When either
    // name cannot be looked up, the paths are compared instead.
    if (::stat(A.c_str(), &StA) == 0 && ::stat(B.c_str(), &StB) == 0)
        return StA.st_dev == StB.st_dev && StA.st_ino == StB.st_ino;
    const auto Normal = [](const std::string& Name, std::error_code& Fail) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(Name, Fail), Fail);
    };
    std::error_code FailA, FailB;
    const auto PathA = Normal(A, FailA);
    const auto PathB = Normal(B, FailB);
    return !FailA && !FailB && PathA == PathB;
}

// ---------------------------------------------------------------- numbers

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }

// True when [First, Last) is exactly: [+-] digits [. digits] [(E|e) [+-] digits],
// with at least one digit in the mantissa (".5" and "5." are values, "." is not).
bool IsDecimalReal(const char* First, const char* Last)
{
    // P moves forward only, and each part must be followed by the next or by the end. "-1.5e3"
    // passes; "1e", "0x10", "nan" and "1,5" fail.
    const char* P = First;
    if (P != Last && (*P == '+' || *P == '-')) ++P;
    bool MantissaDigits = false;
    while (P != Last && IsDigit(*P)) { ++P; MantissaDigits = true; }
    if (P != Last && *P == '.') {
        ++P;
        while (P != Last && IsDigit(*P)) { ++P; MantissaDigits = true; }
    }
    if (!MantissaDigits) return false;
    if (P != Last && (*P == 'E' || *P == 'e')) {
        ++P;
        if (P != Last && (*P == '+' || *P == '-')) ++P;
        if (P == Last || !IsDigit(*P)) return false;
        while (P != Last && IsDigit(*P)) ++P;
    }
    return P == Last;
}

// The "C" locale, so that the conversion reads "." whatever setlocale() did to
// the process (the window's toolkit sets the locale from the environment).
locale_t CLocale()
{
    static const locale_t Loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return Loc;
}

}  // namespace

long double ParseValue(const char* First, const char* Last)
{
    if (!IsDecimalReal(First, Last)) throw EQuarvelError("Invalid numeric input");
    // strtold_l needs a terminating zero, which a token inside a larger text lacks, hence the
    // copy.
    const std::string Token(First, Last);
    // The grammar is checked above, so strtold_l consumes the whole token; it
    // rounds correctly for any number of digits, and keeps underflow as a
    // denormal or zero instead of refusing it as std::from_chars would.
    errno = 0;
    const long double Value = ::strtold_l(Token.c_str(), nullptr, CLocale());
    // ERANGE is set for underflow as well, so the infinity test singles out overflow: "1e5000" is
    // refused, while "1e-5000" gives zero.
    if (errno == ERANGE && std::isinf(Value)) throw EQuarvelError("Invalid numeric input");
    return Value;
}

// ---------------------------------------------------------------- reader

namespace {

struct TSpan {
    size_t Begin, End;
};

// Lines end at CR LF, LF or CR; a line end right before the end of the text
// starts no further line.
std::vector<TSpan> SplitLines(const std::string& Text, size_t Begin, size_t End)
{
    std::vector<TSpan> Lines;
    size_t Pos = Begin;
    while (Pos < End) {
        size_t Eol = Pos;
        while (Eol < End && Text[Eol] != '\r' && Text[Eol] != '\n') ++Eol;
        Lines.push_back({Pos, Eol});
        if (Eol == End) break;
        Pos = Eol + 1;
        // CR LF counts as one line end; without this step the LF would add a blank line, and so a
        // row, after each line.
        if (Text[Eol] == '\r' && Pos < End && Text[Pos] == '\n') ++Pos;
    }
    return Lines;
}

// Control characters and the space separate values. Without the unsigned cast, bytes from 0x80 up
// would be negative where char is signed and would separate too.
bool IsSeparator(char Ch) { return static_cast<unsigned char>(Ch) <= ' '; }

std::vector<TSpan> SplitValues(const std::string& Text, TSpan Line)
{
    std::vector<TSpan> Values;
    size_t Pos = Line.Begin;
    while (true) {
        while (Pos < Line.End && IsSeparator(Text[Pos])) ++Pos;
        if (Pos == Line.End) return Values;
        const size_t Start = Pos;
        while (Pos < Line.End && !IsSeparator(Text[Pos])) ++Pos;
        Values.push_back({Start, Pos});
    }
}

// The first character alone decides, so a first line that starts with a letter, a quote, a space
// or "+" is taken as the header.
bool StartsDataLine(char Ch) { return IsDigit(Ch) || Ch == '-' || Ch == '.'; }

}  // namespace

void LoadMatrix(const std::string& FileName, TExtMatrix& M)
{
    ParseMatrixText(ReadWholeFile(FileName), M);
}

void ParseMatrixText(const std::string& Text, TExtMatrix& M, size_t* FirstDataLine)
{
    // Ctrl-Z ends the file; a UTF-8 byte-order mark is not part of the first line.
    size_t End = Text.find('\x1A');
    if (End == std::string::npos) End = Text.size();
    const size_t Begin = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 && End >= 3 ? 3 : 0;

    const std::vector<TSpan> Lines = SplitLines(Text, Begin, End);
    // A blank first line counts as a header too; testing for it first also keeps Text from being
    // read at an empty span.
    const bool HasHeader =
        !Lines.empty() && (Lines[0].Begin == Lines[0].End || !StartsDataLine(Text[Lines[0].Begin]));
    const size_t FirstData = HasHeader ? 1 : 0;
    const size_t Rows = Lines.size() - std::min(FirstData, Lines.size());
    // The first data line fixes the width for all rows. With a header and three lines of four
    // values, Rows is 3 and Columns is 4.
    const size_t Columns = Rows > 0 ? SplitValues(Text, Lines[FirstData]).size() : 0;
    if (FirstDataLine) *FirstDataLine = FirstData + 1;

    // Every cell starts at zero, which is what blank lines keep, and also the rows after an error.
    M.assign(Rows, TExtVector(Columns, 0.0L));
    for (size_t r = 0; r < Rows; ++r) {
        const size_t LineIndex = FirstData + r;
        const std::vector<TSpan> Values = SplitValues(Text, Lines[LineIndex]);
        if (Values.empty()) continue;  // a blank line is a species without activity
        if (Values.size() != Columns)
            throw EInputError("Line " + std::to_string(LineIndex + 1) + " holds " + std::to_string(Values.size()) +
                                  " values; the first data line holds " + std::to_string(Columns),
                              LineIndex + 1);
        for (size_t c = 0; c < Columns; ++c) {
            const char* First = Text.data() + Values[c].Begin;
            const char* Last = Text.data() + Values[c].End;
            try {
                M[r][c] = ParseValue(First, Last);
            } catch (const EQuarvelError& Error) {
                // ParseValue knows only its token, so the position is added here, both numbers
                // counted from 1.
                throw EInputError(Error.what(), LineIndex + 1, c + 1, std::string(First, Last));
            }
        }
    }
}

// ---------------------------------------------------------------- random source

namespace {
uint32_t Seed = 0;
}

uint32_t RandomSeed() { return Seed; }

void SetRandomSeed(uint32_t NewSeed) { Seed = NewSeed; }

long double RandomUniform()
{
    // The step comes before the scaling: from seed 0 the first draw has seed 1 and returns 2^-32.
    Seed = NextSeed(Seed);
    return static_cast<long double>(Seed) * 0x1p-32L;
}

int32_t RandomInt(double Lo, double Hi)
{
    const long double U = RandomUniform();
    // The + 1 gives Hi a share of its own: for Lo 1 and Hi 6, a draw of 0.5 gives 1 + 0.5 * 6 = 4,
    // and the largest draw stays just below 7 and gives 6.
    const long double X = std::trunc(static_cast<long double>(Lo) +
                                     U * (static_cast<long double>(Hi) - static_cast<long double>(Lo) + 1.0L));
    // Written as a negation so that a NaN, which fails both comparisons, is refused too;
    // converting such a value to int32_t would be undefined. The seed has already advanced by
    // then.
    if (!(X >= static_cast<long double>(INT32_MIN) && X <= static_cast<long double>(INT32_MAX)))
        throw EQuarvelError("Invalid floating point operation");
    return static_cast<int32_t>(X);
}
