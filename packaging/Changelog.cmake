# Reads CHANGELOG.md, the one record of what each release brought, and gives
# it in the forms the Linux package needs:
#
#   ulmek_read_changelog(<file> <package> <maintainer> <version>)
#
# sets in the caller's scope
#   ULMEK_RELEASE_DATE        YYYY-MM-DD of <version>'s entry ("" if none)
#   ULMEK_DEBIAN_CHANGELOG    the whole file in the Debian changelog format
#   ULMEK_APPSTREAM_RELEASES  the <release> elements of the AppStream metadata
#
# The file is headings "## <version> (<YYYY-MM-DD>)", newest first, each
# followed by a list: items start with "- ", their further lines with two
# spaces. Anything before the first heading is left out.

# Day of the week (Sun..Sat) of a Gregorian date, by Sakamoto's method.
function(_ulmek_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday
       "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(_ulmek_xml_text text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Closes the item and the entry being read, if any (in the reader's scope).
macro(_ulmek_end_entry)
  if(NOT item STREQUAL "")
    string(APPEND releases "          <li>${item}</li>\n")
    set(item "")
  endif()
  if(NOT entry STREQUAL "")
    string(APPEND debian "\n -- ${maintainer}  ${entry_date}\n")
    string(APPEND releases "        </ul>\n      </description>\n    </release>\n")
    set(entry "")
  endif()
endmacro()

function(ulmek_read_changelog file package maintainer version)
  file(READ "${file}" content)
  # One list element a line; semicolons in the text must survive the split.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")

  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(debian "")
  set(releases "")
  set(release_date "")
  set(entry "") # version of the entry being read
  set(item "")  # AppStream text of the item being read
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REPLACE "${semicolon}" ";" line "${line}")
    if(line MATCHES "^## ")
      _ulmek_end_entry()
      if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        message(FATAL_ERROR "${file}:${number}: a heading is \"## <version> (<YYYY-MM-DD>)\"")
      endif()
      set(entry "${CMAKE_MATCH_1}")
      set(year "${CMAKE_MATCH_2}")
      math(EXPR month "1${CMAKE_MATCH_3} - 100")
      math(EXPR day "1${CMAKE_MATCH_4} - 100")
      set(iso "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      if(entry STREQUAL version)
        set(release_date "${iso}")
      endif()
      _ulmek_weekday(${year} ${month} ${day} weekday)
      math(EXPR month_index "${month} - 1")
      list(GET months ${month_index} month_name)
      set(entry_date "${weekday}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000")
      if(NOT debian STREQUAL "")
        string(APPEND debian "\n")
      endif()
      string(APPEND debian "${package} (${entry}) unstable; urgency=medium\n\n")
      string(APPEND releases "    <release version=\"${entry}\" date=\"${iso}\">\n"
                             "      <description>\n        <ul>\n")
    elseif(entry STREQUAL "" OR line STREQUAL "")
      # Before the first entry, or between items.
    elseif(line MATCHES "^- (.+)$")
      string(APPEND debian "  * ${CMAKE_MATCH_1}\n")
      if(NOT item STREQUAL "")
        string(APPEND releases "          <li>${item}</li>\n")
      endif()
      _ulmek_xml_text("${CMAKE_MATCH_1}" item)
    elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
      string(APPEND debian "    ${CMAKE_MATCH_1}\n")
      _ulmek_xml_text("${CMAKE_MATCH_1}" more)
      string(APPEND item " ${more}")
    else()
      message(FATAL_ERROR "${file}:${number}: an entry is a list: \"- \" starts an item, "
                          "two spaces go on with it")
    endif()
  endforeach()
  _ulmek_end_entry()

  set(ULMEK_RELEASE_DATE "${release_date}" PARENT_SCOPE)
  set(ULMEK_DEBIAN_CHANGELOG "${debian}" PARENT_SCOPE)
  set(ULMEK_APPSTREAM_RELEASES "${releases}" PARENT_SCOPE)
endfunction()
