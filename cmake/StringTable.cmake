# Generates the typed string table (class Translations) from
# assets/i18n/en.json and ar.json and adds it to the given target. The
# generator fails the build, naming the key, when the two files disagree.
function(tovan_add_string_table target)
  set(in_dir ${CMAKE_SOURCE_DIR}/assets/i18n)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/i18n)
  set(outputs
    ${out_dir}/translations.h
    ${out_dir}/translations_lookup.cpp
    ${out_dir}/translations_en.cpp
    ${out_dir}/translations_ar.cpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND tovan-strings-gen ${in_dir}/en.json ${in_dir}/ar.json ${CMAKE_BINARY_DIR}/generated
    DEPENDS tovan-strings-gen ${in_dir}/en.json ${in_dir}/ar.json
    COMMENT "Generating the string table"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  set_source_files_properties(${outputs} PROPERTIES SKIP_AUTOMOC ON)
endfunction()
