/*
 * Turns failures into the text a user reads: error numbers of file operations, floating point
 * flags and faults in input data. For a file, a short message and an optional longer detail are
 * worked out from the error number and the path, then carried together in one exception. For
 * input, the exception keeps the place and the offending value apart from the message and joins
 * them only when asked. A host passes what it catches to a single function, which picks the
 * fullest wording by the exception's type and closes the sentence.
 */
#include "base/Errors.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cfenv>
#include <new>

namespace {

// The folder part of Path: "" for the current directory.
std::string FolderOf(const std::string& Path)
{
    const auto Slash = Path.find_last_of(Platform::PathSeparators);
    if (Slash == std::string::npos) return "";
    // For "/x" the folder is "/" itself, because "" would mean the current directory.
    return Slash == 0 ? Path.substr(0, 1) : Path.substr(0, Slash);
}

bool FolderOfPathExists(const std::string& Path)
{
    const std::string Folder = FolderOf(Path);
    return Folder.empty() || Platform::IsFolder(Folder);
}

// What keeps the folders of Path from leading to it, with what to do: the
// first folder that is missing, a file, or a link to nothing. "" when none.
std::string FolderFault(const std::string& Path)
{
    const std::string Folder = FolderOf(Path);
    if (Folder.empty()) return "";
    // The search starts at 1 to step over a leading "/", and End may equal the folder's length so
    // that the last folder is tested too: "out/a/x.csv" tests "out", then "out/a".
    for (size_t End = Path.find('/', 1); End != std::string::npos && End <= Folder.size();
         End = Path.find('/', End + 1)) {
        const std::string Part = Path.substr(0, End);
        if (Platform::TFileFacts Facts; Platform::PathFacts(Part, Facts) == 0) {
            if (Facts.Kind == Platform::EFileKind::Folder) continue;
            return "\"" + Part + "\" is a file, not a folder; check the path";
        }
        // The facts could not be had, yet the name has a link text: the link itself exists and its
        // target does not.
        if (!Platform::LinkText(Part).empty())
            return "The folder \"" + Part + "\" is a symbolic link to something that does not exist; check the path "
                   "or the link";
        return "There is no folder \"" + Part + "\"; check the path, and make an output's folders before the run";
    }
    return "";
}

// The part of Path longer than a file name may be, or Path itself if longer
// than a path may be.
std::string NameTooLong(const std::string& Path)
{
    constexpr size_t MostName = 255, MostPath = 4095;
    size_t Begin = 0;
    // The last part has no "/" after it, so End becomes the path's length and Begin then passes
    // it, which ends the loop.
    while (Begin <= Path.size()) {
        size_t End = Path.find('/', Begin);
        if (End == std::string::npos) End = Path.size();
        if (End - Begin > MostName)
            return "A part of the name is " + std::to_string(End - Begin) + " bytes long, more than the " +
                   std::to_string(MostName) + " a file name may have; give a shorter name";
        Begin = End + 1;
    }
    if (Path.size() > MostPath)
        return "The name is " + std::to_string(Path.size()) + " bytes long, more than the " +
               std::to_string(MostPath) + " a path may have; give a shorter name";
    return "";
}

// Control characters written out, so that a quoted value never breaks the line
// of its message or carries a NUL into it.
std::string Visible(const std::string& Text)
{
    std::string Shown;
    for (const char Ch : Text) {
        // Unsigned, so that the bytes of UTF-8 text, 128 and up, pass unchanged and Byte >> 4
        // stays within Hex. Byte 27 becomes \x1B: 27 >> 4 is 1, 27 & 15 is 11.
        const auto Byte = static_cast<unsigned char>(Ch);
        if (Byte >= 32 && Byte != 127) {
            Shown += Ch;
            continue;
        }
        static const char Hex[] = "0123456789ABCDEF";
        Shown += Ch == '\t'   ? "\\t"
                 : Ch == '\n' ? "\\n"
                 : Ch == '\r' ? "\\r"
                               : std::string{'\\', 'x', Hex[Byte >> 4], Hex[Byte & 15]};
    }
    return Shown;
}

}  // namespace

std::string InOutErrorMessage(int ErrNo, const std::string& Path)
{
    switch (ErrNo) {
    case ENOENT:
        // The file is blamed only when its folder exists; an empty path or a missing folder makes
        // the name itself invalid.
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
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Disk full";
    default: {
        // English whatever the locale, as every other message of the program.
        const std::string Description = Platform::ErrorDescription(ErrNo);
        return !Description.empty() ? Description : "I/O error " + std::to_string(ErrNo);
    }
    }
}

// The detail replaces the short message in WithFileName, so each one must read as complete by
// itself; "" falls back to the short message.
std::string InOutErrorDetail(int ErrNo, const std::string& Path)
{
    switch (ErrNo) {
    case ENOENT:
    case ENOTDIR:
        // The folders are looked at now, after the failure; when they all turn out fine the result
        // is "".
        return FolderFault(Path);
    case ENAMETOOLONG:
        return NameTooLong(Path);
    case EISDIR:
        return "It is a folder; give the name of a file";
    case EROFS:
        return "File access denied: the file system is read-only";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return InOutErrorMessage(ErrNo, Path) + "; free some space or write the file elsewhere";
    case EFBIG:
        return "File too large for the limit on file size (ulimit -f); raise the limit or write less";
    case ELOOP:
        return "Too many levels of symbolic links; a link may lead back to itself";
    case EPIPE:
        return "Broken pipe: the program reading it has ended";
    default:
        return "";
    }
}

EFileError::EFileError(const std::string& Role, const std::string& FileName, const std::string& Message,
                       const std::string& Detail)
    : EQuarvelError(Message), Role(Role), FileName(FileName), Detail(Detail)
{
}

std::string EFileError::WithFileName() const
{
    std::string Text = Role + " \"" + FileName + "\": " + (Detail.empty() ? what() : Detail);
    // Capitalizes a role given in lower case, by ASCII arithmetic that no locale can change.
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

// ErrNo comes as a parameter because the file system calls made while building the texts may
// overwrite errno.
void RaiseInOutError(int ErrNo, const std::string& Path, const std::string& Role)
{
    throw EFileError(Role, Path, InOutErrorMessage(ErrNo, Path), InOutErrorDetail(ErrNo, Path));
}

// Returns normally when none of the three flags is set. With several set, the first tested decides
// the message.
void RaiseFloatFault(int Flags)
{
    if (Flags & FE_INVALID) throw EQuarvelError("Invalid floating point operation");
    if (Flags & FE_DIVBYZERO) throw EQuarvelError("Floating point division by zero");
    if (Flags & FE_OVERFLOW) throw EQuarvelError("Floating point overflow");
}

EInputError::EInputError(const std::string& Message, size_t Line, size_t Column)
    : EQuarvelError(Message), Line(Line), Column(Column)
{
}

// HasText lets an empty value be shown as (""), distinct from no value given.
EInputError::EInputError(const std::string& Message, size_t Line, size_t Column, const std::string& Text)
    : EQuarvelError(Message), Line(Line), Column(Column), HasText(true), Text(Text)
{
}

std::string EInputError::Located(const std::string& FixWords) const
{
    // A whole binary file can be one "value"; the start is enough to find it.
    constexpr size_t MaxText = 60;
    std::string Where;
    if (!File.empty()) Where = "\"" + File + "\"";
    const auto Part = [&Where](const std::string& Text) { Where += (Where.empty() ? "" : ", ") + Text; };
    if (Line > 0) Part("line " + std::to_string(Line));
    if (Column > 0) Part("column " + std::to_string(Column));
    if (HasText) Where += " (\"" + Visible(Text.size() > MaxText ? Text.substr(0, MaxText) + "..." : Text) + "\")";
    std::string Message = what();
    if (!FixWords.empty()) {
        // FixAt is a position inside the message where the words go in parentheses; at or past the
        // end they follow a semicolon instead.
        if (FixAt < Message.size())
            Message.insert(FixAt, " (" + FixWords + ")");
        else
            Message += "; " + FixWords;
    }
    return Where.empty() ? Message : Where + ": " + Message;
}

std::string ErrorDisplayText(const std::string& Message)
{
    // The comparison is by character code: letters, digits and non-ASCII bytes lie above '.' and
    // get a full stop, while '.', ')' and a closing quote do not.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
    return Message;
}

// FixWords may be null, which leaves the fix out. The specific types are tried before what(),
// which alone would lose the file name or the place.
std::string HostErrorText(const std::exception& Error, TFixWords FixWords)
{
    if (dynamic_cast<const std::bad_alloc*>(&Error)) return ErrorDisplayText(OutOfMemoryMessage);
    if (const auto* FileError = dynamic_cast<const EFileError*>(&Error))
        return ErrorDisplayText(FileError->WithFileName());
    if (const auto* InputError = dynamic_cast<const EInputError*>(&Error))
        return ErrorDisplayText(InputError->Located(FixWords ? FixWords(InputError->Fix, InputError->FixValue) : ""));
    return ErrorDisplayText(Error.what());
}
