# clang with LLVM's libc++, macOS's compiler and library, on this machine
# (Debian's clang-14, libc++-14-dev, libc++abi-14-dev): a native build whose
# programs run as they are. Every C++ library it links is built with it:
# GoogleTest from its sources (QUARVEL_GTEST_SOURCE); CLI11 and nlohmann-json
# are headers; libcsv is C.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++")
