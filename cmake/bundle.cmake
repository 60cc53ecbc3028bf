# Bundles the pages' ES modules into one classic script, so that a page can
# carry its scripts inline and work from disk.
#   cmake -DENTRY=<module.js> -DOUT=<bundle.js> -P bundle.cmake
# Every module that ENTRY imports, directly or not, runs once, after the
# modules it imports, inside a function of its own: its top-level names
# stay its own, and only what it exports reaches its importers. The forms
# taken are the ones the pages use, each at the start of a line:
#   import { a, b as c } from "./relative/path.js";
#   export function f / export async function f / export const x / export class C
# Any other import or export is refused, as are a cycle of imports and a
# name that the imported module does not export. Exported consts bind their
# first value: an exported object is changed in place, never replaced.
cmake_minimum_required(VERSION 3.25)

if(NOT ENTRY OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DENTRY=<module.js> -DOUT=<bundle.js> -P bundle.cmake")
endif()

set(importForm "(^|\n)import {[^}]*}[ \n]+from \"[^\"\n]*\"")
set(exportForm "(^|\n)export (async function|function|const|class) [A-Za-z_$][A-Za-z0-9_$]*")

# Visits the module at path (absolute and normal): its imports first, then
# the module itself, whose wrapped text is appended to the global property
# bundleText and whose exports are kept as the property exports:<path>.
function(bundleVisit path from)
  get_property(done GLOBAL PROPERTY bundleDone)
  if(path IN_LIST done)
    return()
  endif()
  get_property(open GLOBAL PROPERTY bundleOpen)
  if(path IN_LIST open)
    message(FATAL_ERROR "${from} imports ${path}, which imports it back: a cycle")
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${from} imports ${path}, which does not exist")
  endif()
  set_property(GLOBAL APPEND PROPERTY bundleOpen "${path}")
  file(READ "${path}" text)
  cmake_path(GET path PARENT_PATH dir)

  string(REGEX MATCHALL "${importForm}" imports "${text}")
  foreach(statement IN LISTS imports)
    string(REGEX REPLACE "^.*{([^}]*)}.*$" "\\1" names "${statement}")
    string(REGEX REPLACE "^.*\"([^\"]*)\"$" "\\1" relative "${statement}")
    if(NOT relative MATCHES "^\\.\\.?/")
      message(FATAL_ERROR "${path}: import from \"${relative}\": only relative paths are bundled")
    endif()
    cmake_path(ABSOLUTE_PATH relative BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE dependency)
    bundleVisit("${dependency}" "${path}")
    get_property(exported GLOBAL PROPERTY "exports:${dependency}")
    get_property(module GLOBAL PROPERTY "module:${dependency}")
    string(REGEX REPLACE "[ \t\n]+" " " names "${names}")
    string(REPLACE "," ";" names "${names}")
    set(bindings "")
    foreach(name IN LISTS names)
      string(STRIP "${name}" name)
      if(name STREQUAL "")
        continue()
      endif()
      if(name MATCHES "^([A-Za-z_$][A-Za-z0-9_$]*) as ([A-Za-z_$][A-Za-z0-9_$]*)$")
        set(name "${CMAKE_MATCH_1}")
        set(binding "${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
      elseif(name MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*$")
        set(binding "${name}")
      else()
        message(FATAL_ERROR "${path}: cannot bundle the import of \"${name}\"")
      endif()
      if(NOT name IN_LIST exported)
        message(FATAL_ERROR "${path}: ${dependency} does not export ${name}")
      endif()
      list(APPEND bindings "${binding}")
    endforeach()
    list(JOIN bindings ", " bindings)
    string(REGEX REPLACE "^\n" "" statement "${statement}")
    string(FIND "${text}" "${statement};" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${path}: an import must end with a semicolon: ${statement}")
    endif()
    string(REPLACE "${statement};" "const { ${bindings} } = ${module};" text "${text}")
  endforeach()

  string(REGEX MATCHALL "${exportForm}" exports "${text}")
  set(exported "")
  foreach(statement IN LISTS exports)
    string(REGEX REPLACE "^.* " "" name "${statement}")
    list(APPEND exported "${name}")
  endforeach()
  string(REGEX REPLACE "(^|\n)export (async function|function|const|class) " "\\1\\2 " text
                       "${text}")
  if(text MATCHES "(^|\n)(import|export)[ {*]")
    message(FATAL_ERROR "${path}: an import or export of a form that is not bundled")
  endif()

  get_property(done GLOBAL PROPERTY bundleDone)
  list(LENGTH done index)
  set(module "bundledModule${index}")
  list(JOIN exported ", " returned)
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${bundleRoot}" OUTPUT_VARIABLE shown)
  set_property(GLOBAL APPEND_STRING PROPERTY bundleText
    "// ---- ${shown}\nconst ${module} = (() => {\n\"use strict\";\n${text}\nreturn { ${returned} };\n})();\n\n")
  set_property(GLOBAL PROPERTY "exports:${path}" "${exported}")
  set_property(GLOBAL PROPERTY "module:${path}" "${module}")
  set_property(GLOBAL APPEND PROPERTY bundleDone "${path}")
  get_property(open GLOBAL PROPERTY bundleOpen)
  list(REMOVE_ITEM open "${path}")
  set_property(GLOBAL PROPERTY bundleOpen "${open}")
endfunction()

cmake_path(ABSOLUTE_PATH ENTRY NORMALIZE OUTPUT_VARIABLE entry)
cmake_path(GET entry PARENT_PATH bundleRoot)
set_property(GLOBAL PROPERTY bundleText "")
bundleVisit("${entry}" "the command line")
get_property(text GLOBAL PROPERTY bundleText)
file(WRITE "${OUT}.new"
  "// Generated at build time from the page's ES modules; edit those instead.\n${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
