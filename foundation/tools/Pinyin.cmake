# The pinyin reading table, generated from ICU at build time and compiled into
# qn_foundation. Included from foundation/CMakeLists.txt after the library exists.
pkg_check_modules(QN_PINYIN_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
add_executable(qn_pinyin_gen ${CMAKE_CURRENT_LIST_DIR}/PinyinGen.cpp)
target_link_libraries(qn_pinyin_gen PRIVATE PkgConfig::QN_PINYIN_ICU)
set_target_properties(qn_pinyin_gen PROPERTIES AUTOMOC OFF)

set(QN_PINYIN_TABLE ${CMAKE_CURRENT_BINARY_DIR}/PinyinTable.cpp)
add_custom_command(
  OUTPUT ${QN_PINYIN_TABLE}
  COMMAND qn_pinyin_gen ${QN_PINYIN_TABLE}
  DEPENDS qn_pinyin_gen
  COMMENT "Generating the pinyin reading table from ICU"
  VERBATIM)
set_source_files_properties(${QN_PINYIN_TABLE} PROPERTIES
  GENERATED ON SKIP_PRECOMPILE_HEADERS ON SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
target_sources(qn_foundation PRIVATE ${QN_PINYIN_TABLE})
