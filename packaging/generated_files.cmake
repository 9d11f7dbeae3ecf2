# The Debian package's changelog and the AppStream release list, both made from CHANGELOG.md, the
# one file in the repository that holds the facts, so they cannot drift apart.

# CMake lists are separated by semicolons, so the texts carry this character in their place while
# they are taken apart, and get their semicolons back when written.
string(ASCII 1 snake_semicolon)

# Lines of a text file as a list, empty lines kept.
function(snake_read_lines path out_var)
  file(READ ${path} text)
  string(REPLACE ";" "${snake_semicolon}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

function(snake_write_text path text)
  string(REPLACE "${snake_semicolon}" ";" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

# CHANGELOG.md as a list of entries in order: "R:VERSION:YYYY-MM-DD" for each heading
# "## VERSION (YYYY-MM-DD)", then "I:TEXT" for each of its "- " items, whose lines indented by two
# spaces continue them. The newest release must be the project's version.
function(snake_read_changelog path out_var)
  snake_read_lines(${path} lines)
  set(entries "")
  set(item "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
      list(APPEND entries ${item} "R:${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
      set(item "")
    elseif(entries AND line MATCHES "^- (.+)$")
      list(APPEND entries ${item})
      set(item "I:${CMAKE_MATCH_1}")
    elseif(item AND line MATCHES "^  +(.+)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(APPEND entries ${item})
  list(GET entries 0 newest)
  if(NOT newest MATCHES "^R:${PROJECT_VERSION}:")
    message(FATAL_ERROR "the newest release in ${path} is not the project's version "
                        "${PROJECT_VERSION}: add a heading \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
  endif()
  set(${out_var} "${entries}" PARENT_SCOPE)
endfunction()

# The date as Debian's changelog writes it, "Tue, 22 Dec 2026 00:00:00 +0000".
function(snake_rfc2822_date iso_date out_var)
  string(REPLACE "-" ";" parts ${iso_date})
  list(GET parts 0 year)
  list(GET parts 1 month)
  list(GET parts 2 day)
  # Sakamoto's weekday rule, with 0 for Sunday.
  set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR month_index "${month} - 1")
  list(GET month_offsets ${month_index} offset)
  if(month LESS 3)
    math(EXPR year_for_rule "${year} - 1")
  else()
    set(year_for_rule ${year})
  endif()
  math(EXPR weekday "(${year_for_rule} + ${year_for_rule} / 4 - ${year_for_rule} / 100 \
                      + ${year_for_rule} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${month_index} month_name)
  set(${out_var} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# The words of text filled into lines of at most 79 characters, the first line starting with
# first_prefix and the others with next_prefix.
function(snake_wrap text first_prefix next_prefix out_var)
  string(REGEX REPLACE " +" ";" words "${text}")
  set(wrapped "")
  set(line "${first_prefix}")
  set(line_is_empty TRUE)
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line_is_empty)
      string(APPEND line "${word}")
      set(line_is_empty FALSE)
    elseif(length GREATER 79)
      string(APPEND wrapped "${line}\n")
      set(line "${next_prefix}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out_var} "${wrapped}${line}\n" PARENT_SCOPE)
endfunction()

# Debian's changelog of the package, one entry for each release, newest first, signed by
# maintainer. Each release is packaged once, as Debian revision 1.
function(snake_write_debian_changelog entries maintainer out_path)
  set(text "")
  set(trailer "")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^R:([^:]+):(.+)$")
      snake_rfc2822_date(${CMAKE_MATCH_2} date)
      string(APPEND text "${trailer}"
             "snake-sdl (${CMAKE_MATCH_1}-1) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${maintainer}  ${date}\n\n")
    elseif(entry MATCHES "^I:(.+)$")
      snake_wrap("${CMAKE_MATCH_1}" "  * " "    " change)
      string(APPEND text "${change}")
    endif()
  endforeach()
  string(REGEX REPLACE "\n+$" "\n" trailer "${trailer}")
  snake_write_text(${out_path} "${text}${trailer}")
endfunction()

# The text as XML character data.
function(snake_xml_text text out_var)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The metainfo's home page and screenshots, each left out where its address is empty; the
# screenshots are the template's, pointing into the folder at that address.
function(snake_appstream_links homepage screenshots template out_var)
  set(xml "")
  if(homepage)
    snake_xml_text("${homepage}" homepage)
    string(APPEND xml "  <url type=\"homepage\">${homepage}</url>\n")
  endif()
  if(screenshots)
    string(REGEX REPLACE "/+$" "" screenshots "${screenshots}")
    snake_xml_text("${screenshots}" SNAKE_SCREENSHOTS)
    file(READ ${template} text)
    string(CONFIGURE "${text}" text @ONLY)
    string(APPEND xml "${text}")
  endif()
  set(${out_var} "${xml}" PARENT_SCOPE)
endfunction()

# The <release> elements of the AppStream metainfo, newest first.
function(snake_appstream_releases entries out_var)
  set(xml "")
  set(close "")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^R:([^:]+):(.+)$")
      string(APPEND xml "${close}"
             "    <release version=\"${CMAKE_MATCH_1}\" date=\"${CMAKE_MATCH_2}\">\n"
             "      <description>\n        <ul>\n")
      set(close "        </ul>\n      </description>\n    </release>\n")
    elseif(entry MATCHES "^I:(.+)$")
      string(REPLACE "${snake_semicolon}" ";" change "${CMAKE_MATCH_1}")
      snake_xml_text("${change}" change)
      string(APPEND xml "          <li>${change}</li>\n")
    endif()
  endforeach()
  set(${out_var} "${xml}${close}" PARENT_SCOPE)
endfunction()
