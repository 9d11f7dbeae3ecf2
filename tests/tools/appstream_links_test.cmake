# The metainfo's home page and screenshots from the packager's settings: none where an address is
# empty, the address as XML where it holds characters XML escapes, and one slash between the
# screenshots' folder and a picture's name however the folder is written.
#
#   cmake -P tests/tools/appstream_links_test.cmake
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
include(${source_dir}/packaging/generated_files.cmake)
set(template ${source_dir}/packaging/snake.screenshots.xml.in)

# Fails the case unless the fragment made from the two settings holds the home page element
# given (or none) and the screenshots' images given, as a list (or none).
function(expect homepage screenshots url images)
  snake_appstream_links("${homepage}" "${screenshots}" ${template} xml)
  string(REGEX MATCH "<url type=\"homepage\">[^<]*</url>" got_url "${xml}")
  string(REGEX MATCHALL "<image>[^<]*</image>" got_images "${xml}")
  if(NOT got_url STREQUAL url OR NOT got_images STREQUAL images)
    message(SEND_ERROR "home page '${homepage}', screenshots '${screenshots}' gave\n${xml}")
  endif()
endfunction()

set(pictures "<image>https://example.org/docs/menu.png</image>"
             "<image>https://example.org/docs/game.png</image>")
expect("" "" "" "")
expect("https://example.org/snake?a=1&b=<2>" ""
       "<url type=\"homepage\">https://example.org/snake?a=1&amp;b=&lt;2&gt;</url>" "")
foreach(folder IN ITEMS https://example.org/docs https://example.org/docs/
                        https://example.org/docs//)
  expect("" "${folder}" "" "${pictures}")
endforeach()
expect("https://example.org" "https://example.org/docs/"
       "<url type=\"homepage\">https://example.org</url>" "${pictures}")
