# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC in its posix thread model, the one
# in which std::thread and std::mutex exist.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SNAKE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SNAKE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SNAKE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SNAKE_MINGW_TRIPLET}-windres)

# Headers and libraries of the target only from the MinGW tree (and from prefixes the caller adds,
# such as the cross-built SDL); programs run during the build from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SNAKE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests built for Windows run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Windows has no libstdc++, libgcc or winpthread DLL of its own: every program takes them in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
