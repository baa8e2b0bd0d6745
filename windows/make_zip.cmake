# Packs the zip for Windows (see CMakeLists.txt), run as
#   cmake -DPROGRAM=... -DGROFF=... -DZIP_TOOL=... -DMANUAL=... -DLICENSE=...
#         -DDATE=... -DFOLDER=... -DZIP=... -P make_zip.cmake

# A text as Notepad reads it: UTF-8 marked as such, CR LF line ends.
function(write_windows_text path text)
  string(ASCII 239 187 191 byte_order_mark)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${byte_order_mark}${text}")
endfunction()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})

file(COPY_FILE ${PROGRAM} ${FOLDER}/somma-frazioni.exe)

# The manual page with its Windows paragraphs, as plain text.
execute_process(COMMAND ${GROFF} -man -ww -Tutf8 -P-cbou -rwindows=1 ${MANUAL}
  OUTPUT_VARIABLE guide ERROR_VARIABLE warnings COMMAND_ERROR_IS_FATAL ANY)
if(warnings)
  message(FATAL_ERROR "groff warns about the guide:\n${warnings}")
endif()
# Without the blank lines that stand where the page's header and footer were.
string(STRIP "${guide}" guide)
write_windows_text(${FOLDER}/LEGGIMI.txt "${guide}\n")

file(READ ${LICENSE} licence)
write_windows_text(${FOLDER}/LICENSE.txt "${licence}")

# The same bytes on every machine: every entry has the date, in UTC rather
# than in the machine's time zone, the order is fixed, and no extra field
# carries the files' access and change times.
set(entries somma-frazioni.exe LEGGIMI.txt LICENSE.txt)
file(REMOVE ${ZIP})
# The modes, which the zip stores, are the same whatever the builder's umask.
file(CHMOD ${FOLDER}/somma-frazioni.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${FOLDER}/LEGGIMI.txt ${FOLDER}/LICENSE.txt PERMISSIONS OWNER_READ OWNER_WRITE
  GROUP_READ WORLD_READ)
execute_process(COMMAND touch -d ${DATE} ${entries}
  WORKING_DIRECTORY ${FOLDER} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_TOOL} -q -X -D ${ZIP} ${entries}
  WORKING_DIRECTORY ${FOLDER} COMMAND_ERROR_IS_FATAL ANY)
