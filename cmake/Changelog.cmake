# What debian/changelog, the one home of the version and of the release
# notes, says of each release: read once for the whole build, and by the
# scripts that CMake runs (include this file, then call the functions).

# somma_read_changelog(PATH): sets, newest release first,
#   SOMMA_RELEASES                the versions, 1.5.0 and so on
#   SOMMA_RELEASE_<V>_DATE        its date as the changelog writes it (RFC 2822)
#   SOMMA_RELEASE_<V>_DAY         the same day as YYYY-MM-DD
#   SOMMA_RELEASE_<V>_SUMMARY     its note in Italian, the entry's item that
#                                 begins "In breve:", as a sentence of its own
# and stops the build where an entry lacks its date or its note.
function(somma_read_changelog path)
  file(STRINGS ${path} lines ENCODING UTF-8)
  set(releases "")
  set(version "")
  set(in_summary OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^somma-frazioni \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\)")
      set(version ${CMAKE_MATCH_1})
      list(APPEND releases ${version})
      set(summary_${version} "")
      set(in_summary OFF)
    elseif(line MATCHES "^  \\* In breve: (.*)$")
      set(summary_${version} "${CMAKE_MATCH_1}")
      set(in_summary ON)
    elseif(in_summary AND line MATCHES "^    (.*)$")
      string(APPEND summary_${version} " ${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ -- .*>  (.*)$")
      set(date_${version} "${CMAKE_MATCH_1}")
      set(in_summary OFF)
    else()
      set(in_summary OFF)
    endif()
  endforeach()
  if(NOT releases)
    message(FATAL_ERROR "${path} names no release")
  endif()
  foreach(version IN LISTS releases)
    if(NOT date_${version} OR NOT summary_${version})
      message(FATAL_ERROR "${path}: the entry of ${version} has no date or no item \"In breve:\"")
    endif()
    somma_date_fields("${date_${version}}" date)
    set(SOMMA_RELEASE_${version}_DATE "${date_${version}}" PARENT_SCOPE)
    set(SOMMA_RELEASE_${version}_DAY "${date_year}-${date_month_0}-${date_day_0}" PARENT_SCOPE)
    # A sentence of its own: its first letter a capital.
    string(SUBSTRING "${summary_${version}}" 0 1 first)
    string(SUBSTRING "${summary_${version}}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    set(SOMMA_RELEASE_${version}_SUMMARY "${first}${rest}" PARENT_SCOPE)
  endforeach()
  set(SOMMA_RELEASES ${releases} PARENT_SCOPE)
endfunction()

# somma_date_fields(DATE PREFIX): the fields of an RFC 2822 date such as
# "Sat, 02 Jan 2027 20:50:00 +0000", as numbers without leading zeros:
# PREFIX_year, PREFIX_month (1 to 12), PREFIX_day, PREFIX_hour,
# PREFIX_minute, PREFIX_second; and PREFIX_month_0, PREFIX_day_0 with two
# digits.
function(somma_date_fields date prefix)
  if(NOT date MATCHES "^[A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9]+):([0-9]+):([0-9]+) ")
    message(FATAL_ERROR "No date in '${date}'")
  endif()
  set(fields ${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6})
  set(month_name ${CMAKE_MATCH_2})
  list(TRANSFORM fields REPLACE "^0+([0-9])" "\\1")  # 08 is no octal here
  set(names day year hour minute second)
  foreach(name IN LISTS names)
    list(POP_FRONT fields value)
    set(${prefix}_${name} ${value} PARENT_SCOPE)
    set(${name} ${value})
  endforeach()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${month_name} month)
  if(month LESS 0)
    message(FATAL_ERROR "No month in '${date}'")
  endif()
  math(EXPR month "${month} + 1")
  set(${prefix}_month ${month} PARENT_SCOPE)
  foreach(name month day)
    if(${name} LESS 10)
      set(${prefix}_${name}_0 "0${${name}}" PARENT_SCOPE)
    else()
      set(${prefix}_${name}_0 "${${name}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
