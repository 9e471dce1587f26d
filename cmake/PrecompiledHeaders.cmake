# Shared precompiled headers.
#
# A precompiled header is only valid for units compiled with the same flags and
# macros it was built with. Targets that link the same Qt modules get the same
# flags and the same QT_*_LIB macros, so one header per set of modules serves
# them all: a small donor target builds it and the others reuse it
# (REUSE_FROM). Its content follows the set, so a library that needs no Qt Sql
# or Gui neither links them nor parses them. Tests share the libraries' headers:
# QtTest stays out, since its headers read macros that differ for each test
# (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR).
#
# A header holds the classes most units use, not whole modules: the compiler
# loads the whole header into every unit, and loading a header of all of
# QtCore, QtSql and QtWidgets (300 MB) cost more than parsing what a unit
# includes itself.
#
# The sets are known only once every target has its link line, so the headers
# are assigned after the whole tree is read (cmake_language(DEFER)).

set(QN_PCH_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QN_PCH_Core
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer> <QRegularExpression>
  <QScopeGuard> <QSet> <QString> <QStringList> <QTemporaryDir> <QTextStream>
  <QTimer> <QVariant>)
set(QN_PCH_Sql <QSqlDatabase> <QSqlError> <QSqlField> <QSqlQuery> <QSqlRecord>)
set(QN_PCH_Widgets
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDateEdit> <QDialog>
  <QGridLayout> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit>
  <QMainWindow> <QMdiSubWindow> <QMenu> <QPainter> <QPlainTextEdit> <QPushButton>
  <QSplitter> <QTabWidget> <QTableView> <QToolBar> <QTreeWidget> <QVBoxLayout>
  <QWidget>)

# qn_share_pch(target): the target takes the shared header of its set.
function(qn_share_pch name)
  set_property(GLOBAL APPEND PROPERTY QN_PCH_TARGETS ${name})
endfunction()

# The Qt modules (Core, Gui, ...) a target links, directly or through others.
function(qn_linked_qt_modules target out)
  set(seen)
  set(modules)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^\\$<" OR item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::([A-Za-z]+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND queue ${more})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES modules)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

function(qn_assign_shared_pchs)
  get_property(targets GLOBAL PROPERTY QN_PCH_TARGETS)
  foreach(target ${targets})
    qn_linked_qt_modules(${target} linked)
    set(modules Core)
    foreach(m Sql Widgets)
      if(m IN_LIST linked)
        list(APPEND modules ${m})
      endif()
    endforeach()
    list(JOIN modules "_" suffix)
    set(donor qn_pch_${suffix})
    if(NOT TARGET ${donor})
      add_library(${donor} OBJECT ${QN_PCH_DIR}/pch_donor.cpp)
      set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
      set(libs)
      set(headers)
      foreach(m ${modules})
        list(APPEND libs Qt6::${m})
        list(APPEND headers ${QN_PCH_${m}})
      endforeach()
      target_link_libraries(${donor} PRIVATE ${libs})
      target_precompile_headers(${donor} PRIVATE ${headers})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qn_assign_shared_pchs)
