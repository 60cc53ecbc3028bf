# Tests of cmake/bundle.cmake, the bundler of the pages' ES modules, on the
# modules in tests/cmake/bundle/<case>/ (each case's entry is main.js):
#   cmake -DSOURCE=<source folder> -DWORK=<folder> [-DNODE=<node>] -P bundle_test.cmake
# A bundle runs every module once, after the modules it imports, with
# top-level names of its own and renamed imports; with NODE the bundle is
# run, else its text is checked. Each form it cannot bundle is refused with
# a line that says why, and no bundle is written.
cmake_minimum_required(VERSION 3.25)

set(failures 0)
set(cases ${SOURCE}/tests/cmake/bundle)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Bundles case name into WORK/<name>.js; sets result and error in the caller.
function(bundleCase name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DENTRY=${cases}/${name}/main.js
                          -DOUT=${WORK}/${name}.js -P ${SOURCE}/cmake/bundle.cmake
                  RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  set(result "${result}" PARENT_SCOPE)
  set(error "${error}" PARENT_SCOPE)
endfunction()

macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# ---- a bundle that runs ------------------------------------------------------

bundleCase(good)
if(NOT result EQUAL 0)
  fail("the good case was refused: ${error}")
else()
  file(READ ${WORK}/good.js text)
  if(NOT text MATCHES "a;b\\[c export x")
    fail("the bundle changed the text of a module")
  endif()
  string(FIND "${text}" "// ---- lib/order.js" orderAt)
  string(FIND "${text}" "// ---- lib/util.js" utilAt)
  string(FIND "${text}" "// ---- main.js" mainAt)
  string(FIND "${text}" "// ---- lib/order.js" orderLast REVERSE)
  if(orderAt EQUAL -1 OR NOT orderAt EQUAL orderLast OR NOT orderAt LESS utilAt
     OR NOT utilAt LESS mainAt)
    fail("modules out of order, or twice: order ${orderAt}, util ${utilAt}, main ${mainAt}")
  endif()
  if(NODE)
    execute_process(COMMAND ${NODE} ${WORK}/good.js RESULT_VARIABLE ran
                    OUTPUT_VARIABLE output ERROR_VARIABLE nodeError)
    string(STRIP "${output}" output)
    set(expected "order util main|main's/util's|42|undefined")
    if(NOT ran EQUAL 0 OR NOT output STREQUAL expected)
      fail("the bundle printed \"${output}\" (${ran} ${nodeError}), not \"${expected}\"")
    endif()
  endif()
endif()

# ---- what is refused ---------------------------------------------------------

# Pairs of a case and the words its refusal must hold.
set(refused
  cycle "a.js, which imports it back: a cycle"
  missingName "a.js does not export nope"
  missingFile "gone.js, which does not exist"
  bareName "from \"lib\": only relative paths are bundled"
  defaultExport "a.js: an import or export of a form that is not bundled"
  namespaceImport "main.js: an import or export of a form that is not bundled"
  noSemicolon "an import must end with a semicolon")
while(refused)
  list(POP_FRONT refused name expected)
  bundleCase(${name})
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  string(FIND "${error}" "${expected}" found)
  if(result EQUAL 0)
    fail("${name}: bundled, but should be refused")
  elseif(found EQUAL -1)
    fail("${name}: refused with \"${error}\", not \"${expected}\"")
  elseif(EXISTS ${WORK}/${name}.js)
    fail("${name}: refused, but a bundle was written")
  endif()
endwhile()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} bundle case(s) failed")
endif()
