#include "UntFuncs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(Reader, MissingFile)
{
    TExtMatrix M;
    try {
        LoadMatrix("no-such-file.txt", M);
        FAIL();
    } catch (const EQuarvelError& E) {
        EXPECT_STREQ(E.what(), "File not found");
    }
}

}  // namespace
