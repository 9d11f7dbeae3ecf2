# Writes OUTPUT, a C++ source that holds each of FILES as bytes under "/" and its name, for a
# program without a file system. Run as cmake -DOUTPUT=... -DFILES="a;b" -P embed_files.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/embed.cmake)

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS FILES)
  snake_embedded_bytes(${file} bytes)
  get_filename_component(name ${file} NAME)
  string(APPEND arrays "constexpr std::uint8_t file${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"/${name}\", file${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Made by embed_files.cmake from the files beside the desktop's executable.

#include \"embedded_files.h\"

namespace {

${arrays}
struct File {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};

constexpr File files[] = {
${entries}};

}  // namespace

std::optional<std::span<const std::uint8_t>> embeddedFile(std::string_view path) {
  for (const File& file : files) {
    if (file.path == path) {
      return file.bytes;
    }
  }
  return std::nullopt;
}
")
