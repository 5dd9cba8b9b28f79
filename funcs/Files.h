// Reading input files whole, and telling whether two names lead to one file.
#pragma once

#include <string>

// The whole content of a file, or the error of the failed open or read.
std::string ReadWholeFile(const std::string& FileName, const std::string& Role = "input file");

// True when the two names lead to the same file: the same device and inode,
// or, for files not made yet, the same normalized path ("./x.txt" and "x.txt").
bool SameFile(const std::string& A, const std::string& B);

// A key that two names share exactly when SameFile finds them the same file,
// for checking many files against each other in one pass.
std::string FileIdentity(const std::string& Name);
