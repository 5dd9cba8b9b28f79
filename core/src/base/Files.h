// Reading input files whole, and telling whether two names lead to one file.
#pragma once

#include <string>

#include <cstddef>

// The most an input file may hold: far more than any activity matrix or list
// of names (a matrix of 10 000 species x 1000 intervals of 12-digit values
// takes 130 MB), and little enough that a wrong name fails at once.
inline constexpr size_t MaxInputBytes = size_t{256} << 20;
// The most a table of records may hold: camera-trap projects of millions of
// records reach hundreds of MiB.
inline constexpr size_t MaxRecordsBytes = size_t{4} << 30;

// The whole content of a file, or the error of the failed open or read. A
// regular file, a pipe or a terminal; a device such as /dev/zero is refused
// ("File access denied"), and so is more than Most bytes ("File too large").
std::string ReadWholeFile(const std::string& FileName, const std::string& Role = "input file",
                          size_t Most = MaxInputBytes);

// True when the two names lead to the same file: the same device and inode,
// or, for files not made yet, the same normalized path ("./x.txt" and "x.txt").
bool SameFile(const std::string& A, const std::string& B);

// A key that two names share exactly when SameFile finds them the same file,
// for checking many files against each other in one pass.
std::string FileIdentity(const std::string& Name);
