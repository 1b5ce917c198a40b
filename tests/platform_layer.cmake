# Fails when a source of the platform layer includes a header of the player
# above it (core, the windows, the dialogs). The platform library publishes
# src/ as its include folder, so such an include of a header-only type would
# build; this check keeps the layer knowing nothing of the player.
#   cmake -DROOT=<source tree> -P platform_layer.cmake
file(GLOB_RECURSE sources ${ROOT}/src/platform/*.cpp ${ROOT}/src/platform/*.h)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([.][.]/)*(core|mainwindow|videowindow|dialogs)/")
  foreach(line ${includes})
    file(RELATIVE_PATH name ${ROOT} ${source})
    string(STRIP "${line}" line)
    list(APPEND found "${name}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "the platform layer includes the player:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} platform sources include nothing above them")
