# Copies each of NAMES from FROM to TO unless TO already has it.
foreach(name IN LISTS NAMES)
  if(NOT EXISTS "${TO}/${name}")
    get_filename_component(dir "${TO}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${FROM}/${name}" "${TO}/${name}")
    message(STATUS "Placed ${name} in the program folder")
  endif()
endforeach()
