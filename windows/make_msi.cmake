# Builds the Windows Installer package (see CMakeLists.txt), run as
#   cmake -DWIXL=... -DMSIBUILD=... -DFAKETIME=... -DSOURCE=somma-frazioni.wxs
#         -DVERSION=... -DPRODUCT_CODE=... -DPACKAGE_CODE=... -DPUBLISHER=...
#         -DFOLDER=... -DICON=... -DDATE=... -DMSI=... -P make_msi.cmake
# FOLDER holds the program, LEGGIMI.txt and LICENSE.txt, dated DATE, as the
# zip's folder has them.

# The same bytes from every builder. wixl gives the package's summary a new
# package code and the time of the build, and writes its language as
# English's, whatever the source says: the summary is written again with the
# package code derived from the version and Italian, and both tools run with
# the clock stopped at the changelog's date, which is also the date of every
# file in the cabinet.
execute_process(COMMAND date -u -d "${DATE}" "+%Y-%m-%d %H:%M:%S" OUTPUT_VARIABLE clock
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# (faketime's -f: the clock stands still at that time; without it, it runs
# on from there, and a slow build's summary is a second later.)
set(stopped ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${clock}")
file(REMOVE ${MSI})
# wixl takes only paths relative to where it runs: the files it packs are
# put beside each other there, dated DATE.
set(staged ${MSI}.files)
file(REMOVE_RECURSE ${staged})
file(COPY ${FOLDER}/somma-frazioni.exe ${FOLDER}/LEGGIMI.txt ${FOLDER}/LICENSE.txt ${ICON} DESTINATION ${staged})
get_filename_component(icon_name ${ICON} NAME)
execute_process(COMMAND touch -d ${DATE} somma-frazioni.exe LEGGIMI.txt LICENSE.txt ${icon_name}
  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${stopped} ${WIXL} -a x64 -D Version=${VERSION} -D ProductCode=${PRODUCT_CODE}
    -D "Publisher=${PUBLISHER}" -D Folder=. -D Icon=${icon_name} -o ${MSI} ${SOURCE}
  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${stopped} ${MSIBUILD} ${MSI} -s "Somma di frazioni ${VERSION}" "${PUBLISHER}"
    "x64;1040" "{${PACKAGE_CODE}}"
  COMMAND_ERROR_IS_FATAL ANY)
