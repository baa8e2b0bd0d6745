# Checks the zip for Windows: its three files, their modes and dates, and
# texts that a Windows user reads: CR LF line ends, and the guide's Windows
# paragraphs rather than the POSIX ones.
#   cmake -DZIP=... -DFOLDER=... -DDATE=... -P zip_test.cmake

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE entries
  COMMAND_ERROR_IS_FATAL ANY)
if(NOT entries STREQUAL "somma-frazioni.exe\nLEGGIMI.txt\nLICENSE.txt\n")
  message(FATAL_ERROR "The zip holds:\n${entries}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${FOLDER}
  COMMAND_ERROR_IS_FATAL ANY)

# The program's mode 755 and the texts' 644, whatever the umask when the
# program was linked or the zip packed.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${ZIP} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
foreach(expected "-rwxr-xr-x [^\n]* somma-frazioni.exe\n" "-rw-r--r-- [^\n]* LEGGIMI.txt\n"
    "-rw-r--r-- [^\n]* LICENSE.txt\n")
  if(NOT listing MATCHES "${expected}")
    message(FATAL_ERROR "The zip's modes are not 755 and 644:\n${listing}")
  endif()
endforeach()

# Every entry dated the date of the version's changelog entry, to the two
# seconds that a zip keeps (its DOS date and time, in each entry's header).
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/Changelog.cmake)
somma_date_fields("${DATE}" date)
math(EXPR dos_date "((${date_year} - 1980) << 9) | (${date_month} << 5) | ${date_day}")
math(EXPR dos_time "(${date_hour} << 11) | (${date_minute} << 5) | (${date_second} / 2)")
file(READ ${ZIP} bytes HEX)
string(REGEX MATCHALL "504b0304.................................." headers "${bytes}")
list(LENGTH headers count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "The zip has ${count} entries' headers, not 3")
endif()
foreach(header IN LISTS headers)
  # Little-endian: the time's two bytes from byte 10, the date's from byte 12.
  string(SUBSTRING "${header}" 20 4 time)
  string(SUBSTRING "${header}" 24 4 date)
  string(SUBSTRING "${time}" 2 2 high)
  string(SUBSTRING "${time}" 0 2 low)
  math(EXPR seen_time "0x${high}${low}")
  string(SUBSTRING "${date}" 2 2 high)
  string(SUBSTRING "${date}" 0 2 low)
  math(EXPR seen_date "0x${high}${low}")
  if(NOT seen_time EQUAL dos_time OR NOT seen_date EQUAL dos_date)
    message(FATAL_ERROR "An entry is dated ${seen_date}/${seen_time}, not the changelog's ${dos_date}/${dos_time}")
  endif()
endforeach()

# Read as bytes, since a text read drops the CR of each CR LF.
foreach(text LEGGIMI.txt LICENSE.txt)
  file(READ ${FOLDER}/${text} bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REPLACE "0d 0a " "" bytes "${bytes}")
  if(bytes MATCHES "(^| )(0d|0a) ")
    message(FATAL_ERROR "${text} has a line end that is not CR LF")
  endif()
  # No other control byte: no overstrike of a manual page's bold (a
  # backspace), no escape sequence of its colours.
  if(bytes MATCHES "(^| )([01][0-9a-f]|7f) ")
    message(FATAL_ERROR "${text} has the control byte ${CMAKE_MATCH_2}")
  endif()
  if(NOT bytes MATCHES "^ef bb bf ")
    message(FATAL_ERROR "${text} does not say that it is UTF-8")
  endif()
endforeach()

file(READ ${FOLDER}/LEGGIMI.txt guide)
# A plain text: no header or footer of a manual page, no run of blank lines,
# and one space between words, but in the program's own texts that the
# examples show and after the tag of a list item (the code 0, then its
# meaning, on one line).
string(REPLACE "\r\n" "\n" lines "${guide}")
string(REPLACE "(num  den)" "" lines "${lines}")
string(REPLACE "e':  " "" lines "${lines}")
string(REGEX REPLACE "\n( *[^ \n]+)  +" "\n\\1 " lines "${lines}")
foreach(pattern "SOMMA-FRAZIONI\\(1\\)" "\n\n\n" "^\n|\n\n$" "[^ \n]  +[^ \n]")
  if(lines MATCHES "${pattern}")
    message(FATAL_ERROR "The guide is no plain text: it has '${CMAKE_MATCH_0}' (${pattern})")
  endif()
endforeach()
# What it says, read across its line ends.
string(REGEX REPLACE "[ \r\n]+" " " flowing "${guide}")
foreach(expected "somma-frazioni.exe" "Premi un tasto per chiudere la finestra." "%ERRORLEVEL%"
    "Ctrl+Interr" "Maiusc+Tab" "C:\\> echo 1 2 1 3 1 6 | somma-frazioni" ".\\somma-frazioni"
    "Ctrl+Z seguito da Invio")
  string(FIND "${flowing}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The guide does not say: ${expected}")
  endif()
endforeach()
foreach(unexpected "SIGPIPE" "fg" "shell" "$ " "terminale")
  string(FIND "${guide}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The guide says what holds only on POSIX: ${unexpected}")
  endif()
endforeach()

file(READ ${FOLDER}/somma-frazioni.exe head LIMIT 2 HEX)
if(NOT head STREQUAL "4d5a")  # MZ
  message(FATAL_ERROR "somma-frazioni.exe is no Windows program")
endif()
message(STATUS "The zip holds the program, the guide and the licence, as Windows reads them")
