# Checks the Windows DLL with objdump -p: it is built for its architecture, exports exactly
# the 19 host functions, undecorated, each at its ordinal (2 to 20), and imports from system
# DLLs only. Both architectures have the same names at the same ordinals.
#   cmake -DOBJDUMP=<i686-w64-mingw32-objdump> -DLIBRARY=<palvex.dll> -DFORMAT=pei-i386
#         -P check_dll_exports.cmake
# (FORMAT is objdump's name of the file format: pei-i386 or pei-x86-64.)
set(expected
    Initialize=2 Finalize=3 RegisterCallback=4 UnregisterCallback=5 Load=6 IsLoad=7
    GetValueLength=8 GetValue=9 ModeIn=10 ModeOut=11 SetValue=12 SetDeviceInfo=13
    SetBlockData=14 GetBlockData=15 DeleteBlockData=16 GetBlockDataInfo=17 GetCommand=18
    GetJOSNParser=19 Unload=20)
set(expected_imports KERNEL32.DLL MSVCRT.DLL WINMM.DLL)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")

set(base "")
set(address_entries 0)
set(section "")
set(found)
set(imports)
foreach(line IN LISTS lines)
  if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line MATCHES "^Export Address Table")
    set(section addresses)
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section names)
  elseif(line MATCHES "^[ \t]*$")
    set(section "")
  elseif(section STREQUAL "addresses" AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] ")
    math(EXPR address_entries "${address_entries} + 1")
  elseif(section STREQUAL "names" AND line MATCHES "^[ \t]+\\[ *([0-9]+)\\] (.+)$")
    # objdump prints the index into the address table: the ordinal minus the base.
    set(name ${CMAKE_MATCH_2})
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND found "${name}=${ordinal}")
  endif()
  if(line MATCHES "DLL Name: (.+)$")
    string(TOUPPER "${CMAKE_MATCH_1}" dll)
    list(APPEND imports ${dll})
  endif()
endforeach()

if(NOT out MATCHES "file format ${FORMAT}\n")
  message(FATAL_ERROR "${LIBRARY} is not of file format ${FORMAT}")
endif()
if(NOT base STREQUAL "2")
  message(FATAL_ERROR "ordinal base is '${base}', expected 2")
endif()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "named exports differ:\n found:    ${found}\n expected: ${expected}")
endif()
# Every address-table entry has a name: nothing is exported by ordinal only.
list(LENGTH expected count)
if(NOT address_entries EQUAL count)
  message(FATAL_ERROR "export address table has ${address_entries} entries, expected ${count}")
endif()
list(REMOVE_DUPLICATES imports)
list(SORT imports)
if(NOT imports STREQUAL expected_imports)
  message(FATAL_ERROR "imports differ:\n found:    ${imports}\n expected: ${expected_imports}")
endif()
message(STATUS "palvex.dll (${FORMAT}): ${count} exports at ordinals 2-20, imports ${imports}")
